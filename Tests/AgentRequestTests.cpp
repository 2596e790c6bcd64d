// The agent request line: decoding and encoding, per-operation limits, local page addresses, preview slots.
#include "AgentRequest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using lumaro::AgentRequest;
using lumaro::LocalAddress;
using lumaro::Monitor;
using lumaro::Rect;
using lumaro::Uuid;
using Op = AgentRequest::Operation;

namespace {

// One identifier in both cases. Decoding accepts either, while text() and encoding give the
// upper-case form.
const char* const sessionLower = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* const sessionUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Builds the limit cases from a count. Zero or fewer repetitions give an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Absent and empty are different values here: std::nullopt means the field is not there, "" means
// it is there without text. Several validity cases depend on that difference. The session constant
// is well formed, so the parse result can be dereferenced directly.
AgentRequest request(Op operation, std::optional<std::string> title, std::optional<std::string> content) {
    AgentRequest r;
    r.agent = AgentRequest::Agent::claude;
    r.session = *Uuid::parse(sessionLower);
    r.operation = operation;
    r.title = std::move(title);
    r.content = std::move(content);
    return r;
}

// A family emoji: seven scalars, one user-perceived character; its joiners are of category Cf.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
// A thumbs-up with a skin tone: two scalars, one character, no control character.
const std::string thumbs = "\U0001F44D\U0001F3FD";

} // namespace

TEST(AgentRequest, DecodesWellFormedLines) {
    // The unknown member "extra" with nested values must be ignored, not refused, and the
    // lower-case session must come back in upper case.
    const auto r =
        AgentRequest::decode(R"({"agent":"claude-code","session":")" + std::string(sessionLower) +
                             R"(","operation":"text","title":"T","content":"hello","extra":[1,{}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->agent, AgentRequest::Agent::claude);
    EXPECT_EQ(r->session.text(), sessionUpper);
    EXPECT_EQ(r->operation, Op::text);
    EXPECT_EQ(r->title, "T");
    EXPECT_EQ(r->content, "hello");

    // An explicit null counts as an absent field for the title and the content. For the agent it
    // is an error, as the next test shows.
    const auto nulls = AgentRequest::decode(R"({"agent":"codex","session":")" + std::string(sessionUpper) +
                                            R"(","operation":"stopPlaywright","title":null,"content":null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->agent, AgentRequest::Agent::codex);
    EXPECT_EQ(nulls->operation, Op::stopPlaywright);
    EXPECT_FALSE(nulls->title);
    EXPECT_FALSE(nulls->content);
}

TEST(AgentRequest, RefusesUndecodableLines) {
    const std::string s = sessionLower;
    // The members of a good line without the braces, so that a case can append one bad field or
    // leave the object unclosed. Put in braces it decodes, which means the added part is what gets
    // refused.
    const std::string ok = R"("agent":"codex","session":")" + s + R"(","operation":"status")";
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"no session", R"({"agent":"codex","operation":"status"})"},
        {"no agent", R"({"session":")" + s + R"(","operation":"status"})"},
        {"no operation", R"({"agent":"codex","session":")" + s + R"("})"},
        {"agent claude", R"({"agent":"claude","session":")" + s + R"(","operation":"status"})"},
        {"agent in upper case", R"({"agent":"Codex","session":")" + s + R"(","operation":"status"})"},
        {"operation Text", R"({"agent":"codex","session":")" + s + R"(","operation":"Text"})"},
        {"unknown operation", R"({"agent":"codex","session":")" + s + R"(","operation":"open"})"},
        {"session without hyphens",
         R"({"agent":"codex","session":"0f8fad5bd9cb469fa16570867728950e","operation":"status"})"},
        {"session in braces", R"({"agent":"codex","session":"{)" + s + R"(}","operation":"status"})"},
        {"session a number", R"({"agent":"codex","session":12,"operation":"status"})"},
        {"agent null", R"({"agent":null,"session":")" + s + R"(","operation":"status"})"},
        {"title a number", "{" + ok + R"(,"title":5})"},
        {"content an array", "{" + ok + R"(,"content":["x"]})"},
        {"content false", "{" + ok + R"(,"content":false})"},
        {"top-level array", "[{" + ok + "}]"},
        {"top-level string", R"("status")"},
        {"empty text", ""},
        {"two objects", "{" + ok + "}{" + ok + "}"},
        {"trailing garbage", "{" + ok + "}x"},
        {"truncated", "{" + ok},
        {"malformed UTF-8 in a string", "{" + ok + ",\"title\":\"\xC3\x28\"}"},
        {"lone surrogate escape", "{" + ok + R"(,"title":"\ud800"})"},
        {"too deep", "{" + ok + R"(,"x":)" + repeat("[", 64) + repeat("]", 64) + "}"},
        {"very deep", repeat("[", 100000) + repeat("]", 100000)},
        {"unclosed very deep", repeat("{\"a\":", 100000)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(AgentRequest::decode(c.line)) << c.name;

    // The other side of the depth limit: the object is one level and the 63 arrays make 64. The
    // refused case has 64 arrays, so 65 levels. As both use the same unknown member, depth is the
    // only difference.
    EXPECT_TRUE(AgentRequest::decode("{" + ok + R"(,"x":)" + repeat("[", 63) + repeat("]", 63) + "}"))
        << "64 levels in all are within the bound";
}

TEST(AgentRequest, EncodesCompactlyAndRoundTrips) {
    // Absent fields are left out altogether, not written as null. The exact comparison also fixes
    // the member order and the absence of spaces.
    const auto bare = request(Op::deviceHub, std::nullopt, std::nullopt);
    EXPECT_EQ(bare.encode(), std::string(R"({"agent":"claude-code","session":")") + sessionUpper +
                                 R"(","operation":"deviceHub"})");

    // Holds what needs care in JSON: a quote, a line feed and characters outside ASCII. The line
    // feed has to be escaped, because a raw one would split the request for a reader that takes
    // one line at a time.
    const auto full = request(Op::text, "Ti\"tle", "line\nnext " + family);
    const auto line = full.encode();
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, the line feed is the writer's";
    EXPECT_EQ(AgentRequest::decode(line), full);

    // Relies on the operations being numbered from 0 without gaps; one placed after deviceHub
    // would not be covered. The empty content must come back as empty, not as absent. Some of
    // these requests are not valid(), such as deviceHub with empty content, and still round-trip:
    // decoding checks the form, valid() the limits per operation.
    for (int i = 0; i <= static_cast<int>(Op::deviceHub); ++i) {
        const auto r = request(static_cast<Op>(i), std::nullopt, "");
        EXPECT_EQ(AgentRequest::decode(r.encode()), r) << AgentRequest::rawValue(r.operation);
    }
}

TEST(AgentRequest, EncodesMalformedTextWithoutThrowing) {
    // The byte FF cannot occur in UTF-8, and the JSON library's default dump throws on such
    // strings. The result must be decodable, but equality is not asked for, since the bad byte
    // cannot survive in well-formed JSON.
    const auto r = request(Op::text, std::string("bad \xFF"), std::nullopt);
    std::string line;
    EXPECT_NO_THROW(line = r.encode());
    EXPECT_TRUE(AgentRequest::decode(line));
}

// Each limit is tried on both sides where it has two, so moving a bound by one breaks a case. The
// requests are built directly, which allows malformed text that decoding would already refuse.
TEST(AgentRequest, Valid) {
    const std::string page = "http://localhost:3000/";
    // The smallest useful table: one row with a string and a number. The refused counterpart has
    // an empty list of rows.
    const std::string table = R"({"rows":[["a",1]]})";
    // The name goes into the failure message, as many cases differ by a single character.
    struct Case {
        const char* name;
        AgentRequest request;
        bool valid;
    };
    // Lengths count user-perceived characters: 900 family emoji are 6300 scalars and still fit.
    // Lines count separators plus one, so eleven line feeds make 12 lines. CR and LF count
    // separately: six "a\r\n" hold 12 separators, hence 13 lines, and are refused. Titles are
    // measured untrimmed, so a space, 79 letters and a space make 81, but one of blanks alone is
    // refused. Control, format and separator characters are barred from titles, which rules out
    // the joined emoji there yet allows it in content.
    const Case cases[] = {
        {"status bare", request(Op::status, std::nullopt, std::nullopt), true},
        {"status with content", request(Op::status, std::nullopt, "x"), false},
        {"close with a title", request(Op::close, "T", std::nullopt), false},
        {"deviceHub with empty content", request(Op::deviceHub, std::nullopt, ""), false},
        {"stopPlaywright bare", request(Op::stopPlaywright, std::nullopt, std::nullopt), true},

        {"text", request(Op::text, "Notes", "hello"), true},
        {"text without title", request(Op::text, std::nullopt, "hello"), false},
        {"text without content", request(Op::text, "Notes", std::nullopt), false},
        {"text empty content", request(Op::text, "Notes", ""), false},
        {"text of spaces only", request(Op::text, "Notes", "   "), true},
        {"text 900 characters", request(Op::text, "T", repeat("a", 900)), true},
        {"text 901 characters", request(Op::text, "T", repeat("a", 901)), false},
        {"text 900 emoji", request(Op::text, "T", repeat(family, 900)), true},
        {"text 12 lines", request(Op::text, "T", repeat("a\n", 11) + "a"), true},
        {"text 13 lines", request(Op::text, "T", repeat("a\n", 12) + "a"), false},
        {"text 12 empty lines", request(Op::text, "T", repeat("\n", 11)), true},
        {"text CR LF counts twice", request(Op::text, "T", repeat("a\r\n", 6)), false},
        {"text paragraph separators", request(Op::text, "T", repeat("a\u2029", 12)), false},
        {"text with tabs", request(Op::text, "T", "a\tb"), true},
        {"text malformed UTF-8", request(Op::text, "T", "a\xC0\xAF"), false},

        {"title 80 characters", request(Op::text, repeat("t", 80), "x"), true},
        {"title 81 characters", request(Op::text, repeat("t", 81), "x"), false},
        {"title 80 counted untrimmed", request(Op::text, " " + repeat("t", 79) + " ", "x"), false},
        {"title 80 emoji", request(Op::text, repeat(thumbs, 80), "x"), true},
        {"title 81 emoji", request(Op::text, repeat(thumbs, 81), "x"), false},
        {"title with a joined emoji", request(Op::text, "Hi " + family, "x"), false},
        {"title three spaces", request(Op::text, "   ", "x"), false},
        {"title empty", request(Op::text, "", "x"), false},
        {"title of ideographic spaces", request(Op::text, "\u3000\u00A0", "x"), false},
        {"title ending in a line feed", request(Op::text, "Notes\n", "x"), false},
        {"title with a tab", request(Op::text, "a\tb", "x"), false},
        {"title with a zero-width space (Cf)", request(Op::text, "a\u200Bb", "x"), false},
        {"title with a line separator", request(Op::text, "a\u2028b", "x"), false},
        {"title with a paragraph separator", request(Op::text, "a\u2029b", "x"), false},
        {"title with NEL", request(Op::text, "a\u0085b", "x"), false},
        {"title malformed UTF-8", request(Op::text, "a\xED\xA0\x80", "x"), false},

        {"web", request(Op::web, "Page", page), true},
        {"web without title", request(Op::web, std::nullopt, page), false},
        {"web remote", request(Op::web, "Page", "http://example.com:3000/"), false},
        {"web empty", request(Op::web, "Page", ""), false},

        {"safari", request(Op::safari, std::nullopt, page), true},
        {"safari with title", request(Op::safari, "T", page), false},
        {"safari without content", request(Op::safari, std::nullopt, std::nullopt), false},
        {"chrome", request(Op::chrome, std::nullopt, "http://127.0.0.1:8080"), true},
        {"chrome no port", request(Op::chrome, std::nullopt, "http://localhost"), false},

        {"numbers", request(Op::numbers, std::nullopt, table), true},
        {"numbers with title", request(Op::numbers, "T", table), false},
        {"numbers bad table", request(Op::numbers, std::nullopt, R"({"rows":[]})"), false},
        {"numbers without content", request(Op::numbers, std::nullopt, std::nullopt), false},

        {"playwright bare", request(Op::playwright, std::nullopt, std::nullopt), true},
        {"playwright on a page", request(Op::playwright, std::nullopt, page), true},
        {"playwright with title", request(Op::playwright, "T", std::nullopt), false},
        {"playwright empty content", request(Op::playwright, std::nullopt, ""), false},
    };
    // Expectations are not fatal, so one wrong case does not hide the ones after it.
    for (const auto& c : cases)
        EXPECT_EQ(c.request.valid(), c.valid) << c.name;
}

// Accepted addresses are compared with all four parts: the text as given, host, port and path.
// Everything else must give no value at all, not a partly filled address.
TEST(AgentRequest, LocalSite) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<LocalAddress> address;
    };
    const Case cases[] = {
        {"vite", "http://localhost:5173", LocalAddress{"http://localhost:5173", "localhost", 5173, ""}},
        {"loopback with slash", "http://127.0.0.1:8080/",
         LocalAddress{"http://127.0.0.1:8080/", "127.0.0.1", 8080, "/"}},
        {"path", "http://localhost:3000/app/index.html",
         LocalAddress{"http://localhost:3000/app/index.html", "localhost", 3000, "/app/index.html"}},
        {"escaped path", "http://localhost:3000/a%20b",
         LocalAddress{"http://localhost:3000/a%20b", "localhost", 3000, "/a%20b"}},
        {"lowest port", "http://localhost:1024",
         LocalAddress{"http://localhost:1024", "localhost", 1024, ""}},
        {"highest port", "http://localhost:65535/",
         LocalAddress{"http://localhost:65535/", "localhost", 65535, "/"}},
        {"no port", "http://localhost", std::nullopt},
        {"empty port", "http://localhost:/", std::nullopt},
        {"port 80", "http://localhost:80", std::nullopt},
        {"port 1023", "http://localhost:1023", std::nullopt},
        {"port 65536", "http://localhost:65536", std::nullopt},
        {"huge port", "http://localhost:99999999999999999999999", std::nullopt},
        {"leading zero", "http://localhost:03000", std::nullopt},
        {"https", "https://localhost:3000", std::nullopt},
        {"upper-case scheme", "HTTP://localhost:3000", std::nullopt},
        {"upper-case host", "http://LOCALHOST:3000", std::nullopt},
        {"any address", "http://0.0.0.0:3000", std::nullopt},
        {"other host", "http://localhost.example.com:3000", std::nullopt},
        {"IPv6 loopback", "http://[::1]:3000", std::nullopt},
        {"query", "http://localhost:3000?x=1", std::nullopt},
        {"empty query", "http://localhost:3000/?", std::nullopt},
        {"fragment", "http://localhost:3000/#top", std::nullopt},
        {"user", "http://me@localhost:3000", std::nullopt},
        {"user and password", "http://me:pw@localhost:3000", std::nullopt},
        {"backslash", "http://localhost:3000\\x", std::nullopt},
        {"space", "http://localhost:3000/a b", std::nullopt},
        {"non-ASCII path", "http://localhost:3000/\u00E4", std::nullopt},
        {"bad escape", "http://localhost:3000/%zz", std::nullopt},
        {"NUL byte", std::string("http://localhost:3000/\0x", 24), std::nullopt},
        {"no slash after port", "http://localhost:3000x", std::nullopt},
        {"missing slashes", "http:localhost:3000", std::nullopt},
        {"surrounding space", " http://localhost:3000", std::nullopt},
        {"relative", "/app", std::nullopt},
        {"empty", "", std::nullopt},
        {"malformed UTF-8", "http://localhost:3000/\xFF", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentRequest::localSite(c.text), c.address) << c.name;

    // The prefix has 22 characters, so 2026 letters bring the address to exactly 2048, the longest
    // accepted. One more letter must refuse it.
    const std::string prefix = "http://localhost:3000/";
    const auto exactly = prefix + std::string(2048 - prefix.size(), 'a');
    EXPECT_TRUE(AgentRequest::localSite(exactly)) << "2048 characters";
    EXPECT_FALSE(AgentRequest::localSite(exactly + "a")) << "2049 characters";
}

// Slots keep a margin of 18 to the visible frame and a gap of 16 between two. One slot is at most
// 1140 by 820 and centred: on 1920 by 1080 that gives x = (1920 - 1140) / 2 = 390 and y = (1080 -
// 820) / 2 = 130. On 800 by 680 the margins decide instead, leaving 764 by 644.
TEST(AgentRequest, Slots) {
    // Makes a display that is not mirrored and has a non-empty identifier. The cases that need
    // either one different build the Monitor themselves.
    const auto on = [](Rect visible) { return Monitor{"D", visible, false}; };
    struct Case {
        const char* name;
        Monitor monitor;
        int count;
        // The order counts as well: the left or the upper slot comes first. An empty list means
        // that no placement is possible.
        std::vector<Rect> slots;
    };
    // Two slots go side by side once the width inside the margins reaches 860: 896 - 36 = 860
    // gives (860 - 16) / 2 = 422 each, while 895 leaves 859 and stacks them. y points up, so in a
    // stack 1000 high the lower slot starts at 18 and the upper at 18 + 474 + 16 = 508. Stacked
    // slots need a height of 320: 692 gives (692 - 52) / 2 = 320, but 691 gives 319.5, floored to
    // 319, and no slots. Centring floors too, so 99 / 2 becomes 49.
    const Case cases[] = {
        {"one on full hd", on({0, 0, 1920, 1080}), 1, {{390, 130, 1140, 820}}},
        {"two side by side", on({0, 0, 1920, 1080}), 2, {{18, 130, 934, 820}, {968, 130, 934, 820}}},
        {"two stacked, upper first", on({0, 0, 800, 1000}), 2, {{18, 508, 764, 474}, {18, 18, 764, 474}}},
        {"centre floored after subtracting", on({0, 0, 1470, 919}), 1, {{165, 49, 1140, 820}}},
        {"one on a low display", on({0, 0, 800, 680}), 1, {{18, 18, 764, 644}}},
        {"two stacked too low", on({0, 0, 800, 680}), 2, {}},
        {"side by side from 860", on({0, 0, 896, 1000}), 2, {{18, 90, 422, 820}, {456, 90, 422, 820}}},
        {"stacked just below 860", on({0, 0, 895, 1000}), 2, {{18, 508, 859, 474}, {18, 18, 859, 474}}},
        {"negative origin", on({-1920, 200, 1920, 1080}), 1, {{-1530, 330, 1140, 820}}},
        {"count 0", on({0, 0, 1920, 1080}), 0, {}},
        {"count 3", on({0, 0, 1920, 1080}), 3, {}},
        {"count negative", on({0, 0, 1920, 1080}), -1, {}},
        {"mirrored", Monitor{"D", {0, 0, 1920, 1080}, true}, 1, {}},
        {"empty identifier", Monitor{"", {0, 0, 1920, 1080}, false}, 1, {}},
        {"below the display minimum", on({0, 0, 449, 1080}), 1, {}},
        {"stacked at height 320", on({0, 0, 800, 692}), 2, {{18, 354, 764, 320}, {18, 18, 764, 320}}},
        {"stacked at height 319", on({0, 0, 800, 691}), 2, {}},
    };
    // Compares whole lists, so a slot too many fails just like a misplaced one.
    for (const auto& c : cases)
        EXPECT_EQ(AgentRequest::slots(c.monitor, c.count), c.slots) << c.name;
}

// These strings are what goes over the line, so changing one breaks every sender that still uses
// the old spelling. The lookup by name is case-sensitive and gives no value for an unknown name.
TEST(AgentRequest, RawValues) {
    EXPECT_EQ(AgentRequest::rawValue(AgentRequest::Agent::claude), "claude-code");
    EXPECT_EQ(AgentRequest::agentNamed("claude-code"), AgentRequest::Agent::claude);
    EXPECT_EQ(AgentRequest::agentNamed("codex"), AgentRequest::Agent::codex);
    EXPECT_EQ(AgentRequest::operationNamed("stopPlaywright"), Op::stopPlaywright);
    EXPECT_EQ(AgentRequest::operationNamed("deviceHub"), Op::deviceHub);
    EXPECT_FALSE(AgentRequest::operationNamed("devicehub"));
    // Everything from safari on is a native operation.
    EXPECT_EQ(static_cast<int>(Op::safari), 4);
}
