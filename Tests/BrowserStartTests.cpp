// Staged-browser launch: command line, DevTools window parameters and the DevToolsActivePort parse.
#include "BrowserStart.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using lumaro::BrowserStart;
using lumaro::NativeFrame;

// Checks the three things BrowserStart derives: the DevTools address read from the port file's
// text, the command line, and the parameters of the window. The address cases run as a table, with
// one test per named entry. The other two tests use fixed frames and compare complete results, so
// an added or reordered argument fails as well.
const std::string lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";

struct EndpointCase {
    const char* name;
    std::string text;
    // Empty means the text must be refused.
    std::optional<std::string> expected;
};

// Lets GoogleTest show the case name in failures instead of the raw value.
void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.name;
}

class Endpoint : public testing::TestWithParam<EndpointCase> {};

// The parser takes two non-empty lines, a port and a browser path ending in a UUID. Any other
// visible or invisible character, even a space, a carriage return or a NUL, has to make it give
// nothing.
TEST_P(Endpoint, ReadsOnlyTheExactFileForm) {
    EXPECT_EQ(BrowserStart::endpoint(GetParam().text), GetParam().expected);
}

// Gives the usual form with a feed after each line; cases about other line ends write their text
// out.
std::string file(const std::string& port, const std::string& path) {
    return port + "\n" + path + "\n";
}
// The host is always the loopback address, since the file names only a port and a path.
std::string url(const std::string& port, const std::string& uuid) {
    return "ws://127.0.0.1:" + port + "/devtools/browser/" + uuid;
}

// Ports from 1024 to 65535 pass, and both ends are tested together with their neighbours 1023 and
// 65536. The overflow port is 2^64 + 9618, so arithmetic that wrapped at 64 bits would wrongly see
// the valid port 9618. The port with leading zeros comes out as 9222, so the address is built from
// the number, while the UUID keeps its letter case. In the NUL case the literal is split so that
// the digits after \0 are not read as part of an octal escape, and the length 5 keeps what follows
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    BrowserStart, Endpoint,
    testing::Values(
        EndpointCase{"Usual", file("9222", "/devtools/browser/" + lower), url("9222", lower)},
        EndpointCase{"UpperCaseUuidKept", file("9222", "/devtools/browser/" + upper), url("9222", upper)},
        EndpointCase{"WithoutFinalFeed", "41000\n/devtools/browser/" + lower, url("41000", lower)},
        EndpointCase{"EmptyLinesIgnored", "\n\n9222\n\n\n/devtools/browser/" + lower + "\n\n",
                     url("9222", lower)},
        EndpointCase{"LowestPort", file("1024", "/devtools/browser/" + lower), url("1024", lower)},
        EndpointCase{"HighestPort", file("65535", "/devtools/browser/" + lower), url("65535", lower)},
        EndpointCase{"LeadingZerosReadAsDecimal", file("09222", "/devtools/browser/" + lower),
                     url("9222", lower)},
        EndpointCase{"PrivilegedPort", file("1023", "/devtools/browser/" + lower), std::nullopt},
        EndpointCase{"PortZero", file("0", "/devtools/browser/" + lower), std::nullopt},
        EndpointCase{"PortBeyond16Bits", file("65536", "/devtools/browser/" + lower), std::nullopt},
        EndpointCase{"PortOverflow", file("18446744073709561234", "/devtools/browser/" + lower),
                     std::nullopt},
        EndpointCase{"SignedPort", file("+9222", "/devtools/browser/" + lower), std::nullopt},
        EndpointCase{"NegativePort", file("-9222", "/devtools/browser/" + lower), std::nullopt},
        EndpointCase{"SpaceAfterPort", file("9222 ", "/devtools/browser/" + lower), std::nullopt},
        EndpointCase{"SpaceBeforePath", file("9222", " /devtools/browser/" + lower), std::nullopt},
        EndpointCase{"CarriageReturns", "9222\r\n/devtools/browser/" + lower + "\r\n", std::nullopt},
        EndpointCase{"ThirdLine", file("9222", "/devtools/browser/" + lower) + "extra\n", std::nullopt},
        EndpointCase{"OnlyPort", "9222\n", std::nullopt}, EndpointCase{"Empty", "", std::nullopt},
        EndpointCase{"OnlyFeeds", "\n\n\n", std::nullopt},
        EndpointCase{"LinesSwapped", file("/devtools/browser/" + lower, "9222"), std::nullopt},
        EndpointCase{"TextAfterUuid", file("9222", "/devtools/browser/" + lower + "x"), std::nullopt},
        EndpointCase{"SlashAfterUuid", file("9222", "/devtools/browser/" + lower + "/"), std::nullopt},
        EndpointCase{"PagePath", file("9222", "/devtools/page/" + lower), std::nullopt},
        EndpointCase{"PrefixInOtherCase", file("9222", "/DevTools/browser/" + lower), std::nullopt},
        EndpointCase{"NoUuid", file("9222", "/devtools/browser/"), std::nullopt},
        EndpointCase{"UuidWithoutHyphens", file("9222", "/devtools/browser/0f8fad5bd9cb469fa16570867728950e"),
                     std::nullopt},
        EndpointCase{"UuidNotHex", file("9222", "/devtools/browser/0g8fad5b-d9cb-469f-a165-70867728950e"),
                     std::nullopt},
        EndpointCase{"NulInPath", file("9222", "/devtools/browser/" + lower + std::string(1, '\0')),
                     std::nullopt},
        EndpointCase{"NulInPort",
                     file(std::string("92\0"
                                      "22",
                                      5),
                          "/devtools/browser/" + lower),
                     std::nullopt}),
    [](const testing::TestParamInfo<EndpointCase>& info) { return std::string(info.param.name); });

// Port 0 lets the browser pick a free port, which is why the real one has to be read from its file
// afterwards. The page address is not among the arguments: the browser starts without a window,
// and the page is opened later with the window parameters.
TEST(BrowserStart, ArgumentsNameTheFrameAndPrivateProfile) {
    // The profile path contains a space and ends in a slash. The space stays without quoting, as
    // every argument is a string of its own, and the slash is dropped. The negative left edge must
    // keep its sign.
    const BrowserStart start{*NativeFrame::make({-1428, 37, 1416, 851}),
                             "/tmp/Lumaro folder/Lumaro-" + upper + "/", "about:blank"};
    EXPECT_EQ(start.arguments(), (std::vector<std::string>{
                                     "--window-position=-1428,37",
                                     "--window-size=1416,851",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-sync",
                                     "--disable-extensions",
                                     "--disable-component-update",
                                     "--user-data-dir=/tmp/Lumaro folder/Lumaro-" + upper,
                                     "--remote-debugging-address=127.0.0.1",
                                     "--remote-debugging-port=0",
                                     "--no-startup-window",
                                     "--enable-automation",
                                 }));
}

// Fractions are cut off towards zero: 24.9 becomes 24, 1416.7 becomes 1416, and -0.5 becomes 0,
// where rounding down would give -1.
TEST(BrowserStart, WindowOpensInTheBackgroundOnTheTruncatedFrame) {
    const BrowserStart start{*NativeFrame::make({24.9, -0.5, 1416.7, 851.2}), "/tmp/p",
                             "http://localhost:3000/"};
    const auto window = start.window();
    EXPECT_EQ(window, nlohmann::json({{"url", "http://localhost:3000/"},
                                      {"newWindow", true},
                                      {"background", true},
                                      {"focus", false},
                                      {"left", 24},
                                      {"top", 0},
                                      {"width", 1416},
                                      {"height", 851}}));
    // Equal numbers of another JSON type would compare equal above; the protocol wants integers.
    for (const char* key : {"left", "top", "width", "height"})
        EXPECT_TRUE(window.at(key).is_number_integer()) << key;
    // The command line must cut the same way as the window parameters, or the two would name
    // different positions for one frame.
    EXPECT_EQ(start.arguments().front(), "--window-position=24,0");
}

} // namespace
