// lumaro-testwindow: maps X11 windows with a given size, position, title, class and type for tests and
// scripts, prints their window ids once mapped and runs until killed or until standard input closes.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Creates X11 windows as described by the arguments, then answers line commands until standard
// input closes or the display is lost. The arguments become a list of plans, each plan becomes a
// window, and the ids are printed after all windows are mapped, so a reader can use them at once.
// From then on a poll loop cuts the input into lines and runs them one at a time, flushing each
// answer. One Display object holds the connection and the atom cache that the other functions
// share. Bad arguments and failed waits end the program with status 2.
const char* usage =
    "usage: lumaro-testwindow [window options] [--window [window options]]...\n"
    "  --title TEXT        window title (default \"Test window\"), its bytes as given\n"
    "  --net-name TYPE     _NET_WM_NAME's type: UTF8_STRING (default), STRING or none\n"
    "  --wm-name TYPE      WM_NAME's type: STRING (default), UTF8_STRING, COMPOUND_TEXT or none\n"
    "  --pid N             _NET_WM_PID N instead of this process's id; none: no _NET_WM_PID at all\n"
    "  --size WxH          client size (default 400x300)\n"
    "  --at X,Y            requested position in root coordinates\n"
    "  --class NAME        WM_CLASS instance and class (default lumaro-testwindow)\n"
    "  --type TYPE         normal, dialog, utility, toolbar, splash, menu or dock (default normal)\n"
    "  --modal             start in the modal state\n"
    "  --fullscreen        start full screen\n"
    "  --fixed             equal minimum and maximum size: not resizable\n"
    "  --opacity A         _NET_WM_WINDOW_OPACITY from 0 to 1\n"
    "  --icon RRGGBB       _NET_WM_ICON: a 16x16 grey entry, then a 48x48 one in the colour with a white\n"
    "                      square in its middle\n"
    "  --override          bypass the window manager (override-redirect), as panels do\n"
    "  --no-focus          _NET_WM_USER_TIME 0: asks the window manager not to focus it when mapped\n"
    "  --stay              keep running when standard input closes (until killed)\n"
    "  --window            begin the next window\n"
    "Prints one window id a line once every window is mapped; ends when standard input closes.\n"
    "Without arguments the options come from LUMARO_TESTWINDOW_ARGS (separated by spaces), for starts\n"
    "that pass none, such as an app bundle opened in the background.\n"
    "Commands on standard input, one a line, each answered by one line:\n"
    "  iconify ID          ask the window manager to minimise the window; \"ok\"\n"
    "  activate ID         ask the window manager to focus the window; \"ok\"\n"
    "  warp X Y            move the pointer to root coordinates; \"ok\"\n"
    "  frame ID            the window manager's frame of the window in root coordinates: \"X Y W H\"\n"
    "  moved ID X MS       waits at most MS milliseconds until the frame's left edge is at X or beyond:\n"
    "                      the CLOCK_MONOTONIC seconds when it was seen there, else \"late\"\n"
    "  listed              the CLOCK_MONOTONIC seconds when every window was mapped and listed\n"
    "  grab MS             hold the server for MS milliseconds: \"grabbed\", later \"released\"\n";

// What one window should look like; parse fills it and create reads it. The defaults describe a
// complete window, so a bare --window is enough for another one. The optional members tell "not
// given" apart from a given zero.
struct WindowPlan {
    std::string title = "Test window";
    std::string netNameType = "UTF8_STRING";
    std::string wmNameType = "STRING";
    /// The _NET_WM_PID to write; nothing: this process's own; -1: none.
    std::optional<long> pid;
    // X11 sizes are 16 bits wide; parse limits both to 1 to 16384 before narrowing them.
    uint16_t width = 400;
    uint16_t height = 300;
    // When empty, the window is created at 0,0 without a position hint, which leaves the placing
    // to the window manager.
    std::optional<std::pair<int16_t, int16_t>> at;
    std::string className = "lumaro-testwindow";
    std::string type = "normal";
    bool modal = false;
    bool fullScreen = false;
    bool fixed = false;
    bool override = false;
    bool noFocus = false;
    std::optional<double> opacity;
    // The colour as ARGB, with the alpha byte already set to opaque by parse.
    std::optional<uint32_t> icon;
};

/// Keep running after standard input closes.
bool stay = false;

// Seconds as a fraction: 12 s and 500000000 ns give 12.5. Other processes on the machine can
// compare these times with their own CLOCK_MONOTONIC readings.
double monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Writes to standard error, so that standard output carries nothing but ids and answers. std::exit
// does not destroy the caller's locals, so an open Display is closed by the end of the process.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "lumaro-testwindow: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

// Reads two decimal numbers with exactly one separator between them and nothing after the second.
// For "400x300" the first strtol stops at the x and the second must stop at the terminator. Signs
// are allowed, so "10,-5" works. The outputs may have changed even when the result is false, and
// range checks are left to the caller.
bool parsePair(const char* text, char separator, long& a, long& b) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would look like a bad
    // number.
    errno = 0;
    a = std::strtol(text, &end, 10);
    if (errno || end == text || *end != separator)
        return false;
    const char* second = end + 1;
    b = std::strtol(second, &end, 10);
    return !errno && end != second && *end == '\0';
}

// Starts with one plan and skips the program name. Window options go to the newest plan, so
// "--title A --window --title B" gives two windows, A and B. Whatever is not understood ends the
// program through die.
std::vector<WindowPlan> parse(const std::vector<std::string>& argv) {
    const int argc = static_cast<int>(argv.size());
    std::vector<WindowPlan> plans(1);
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Valid until the list grows; the --window branch, which grows it, does not touch this
        // reference afterwards.
        WindowPlan& plan = plans.back();
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // A value may itself start with dashes: "--title --modal" names the window "--modal".
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                die("missing value after " + std::string(option));
            return argv[++i].c_str();
        };
        long a = 0, b = 0;
        if (option == "--title") {
            plan.title = value();
        } else if (option == "--net-name") {
            plan.netNameType = value();
        } else if (option == "--wm-name") {
            plan.wmNameType = value();
        } else if (option == "--pid") {
            const std::string text = value();
            char* end = nullptr;
            // "none" is stored as -1, which create takes as the sign to leave the property out; a
            // typed negative number is refused below.
            const long pid = text == "none" ? -1 : std::strtol(text.c_str(), &end, 10);
            if (text != "none" && (end == text.c_str() || *end || pid < 0 || pid > INT32_MAX))
                die("bad pid");
            plan.pid = pid;
        } else if (option == "--size") {
            // The limits are checked on the long values, because narrowing first would let 65537
            // pass as 1.
            if (!parsePair(value(), 'x', a, b) || a < 1 || b < 1 || a > 16384 || b > 16384)
                die("bad size");
            plan.width = static_cast<uint16_t>(a);
            plan.height = static_cast<uint16_t>(b);
        } else if (option == "--at") {
            // The range of a signed 16-bit coordinate; negative positions are valid, for example
            // on a screen left of the origin.
            if (!parsePair(value(), ',', a, b) || a < -32768 || b < -32768 || a > 32767 || b > 32767)
                die("bad position");
            plan.at = {{static_cast<int16_t>(a), static_cast<int16_t>(b)}};
        } else if (option == "--class") {
            plan.className = value();
        } else if (option == "--type") {
            plan.type = value();
        } else if (option == "--modal") {
            plan.modal = true;
        } else if (option == "--fullscreen") {
            plan.fullScreen = true;
        } else if (option == "--fixed") {
            plan.fixed = true;
        } else if (option == "--override") {
            plan.override = true;
        } else if (option == "--no-focus") {
            plan.noFocus = true;
        } else if (option == "--stay") {
            // Applies to the whole program, whichever window's options it stands among.
            stay = true;
        } else if (option == "--opacity") {
            char* end = nullptr;
            const char* text = value();
            const double alpha = std::strtod(text, &end);
            // Written as a negation so that "nan", which strtod accepts, is refused too:
            // comparisons with it are false.
            if (end == text || *end || !(alpha >= 0 && alpha <= 1))
                die("bad opacity");
            plan.opacity = alpha;
        } else if (option == "--icon") {
            char* end = nullptr;
            const char* text = value();
            const unsigned long rgb = std::strtoul(text, &end, 16);
            if (end == text || *end || std::strlen(text) != 6)
                die("bad icon colour");
            // Adds full opacity above the six hex digits, so FF0000 becomes 0xFFFF0000.
            plan.icon = 0xFF000000u | static_cast<uint32_t>(rgb);
        } else if (option == "--window") {
            plans.emplace_back();
        } else if (option == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else {
            die("unknown option " + std::string(option));
        }
    }
    return plans;
}

// Owns the X connection for the whole run. It is handed around by reference, since its destructor
// disconnects and the server then destroys the windows.
class Display {
public:
    Display() {
        c_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, so the failure has to be asked for
        // here rather than by a null check.
        if (xcb_connection_has_error(c_))
            die("cannot open the display");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~Display() { xcb_disconnect(c_); }

    xcb_connection_t* c() const { return c_; }
    xcb_screen_t* screen() const { return screen_; }

    // Looks a name up on the server once and remembers the answer, as each lookup waits for a
    // round trip. The 0 argument makes the server create atoms it does not know yet. A failed
    // lookup is remembered as XCB_ATOM_NONE and not tried again.
    xcb_atom_t atom(const std::string& name) {
        if (const auto it = atoms_.find(name); it != atoms_.end())
            return it->second;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        atoms_[name] = value;
        return value;
    }

    // The count is in units of the format, not in bytes: format 32 with count 1 is one uint32_t,
    // and format 8 counts characters. The request is queued and its result is not checked.
    void set(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t count,
             const void* data) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, format, count, data);
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::map<std::string, xcb_atom_t> atoms_;
};

// Creates the window, writes its properties and maps it last, because a window manager reads them
// when it handles the map request. The requests are unchecked, so the returned id alone does not
// prove that the window exists; awaitMapped waits for that.
xcb_window_t create(Display& d, const WindowPlan& plan) {
    xcb_connection_t* c = d.c();
    const xcb_window_t w = xcb_generate_id(c);
    // xcb takes these in the order of the mask bits, lowest first: background, override-redirect,
    // event mask. The two event kinds are the ones awaitMapped depends on, the map report and
    // property changes.
    const uint32_t values[] = {d.screen()->white_pixel, plan.override ? 1u : 0u,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    const int16_t x = plan.at ? plan.at->first : 0;
    const int16_t y = plan.at ? plan.at->second : 0;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, d.screen()->root, x, y, plan.width, plan.height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, d.screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    const auto size = static_cast<uint32_t>(plan.title.size());
    // The chosen type just labels the title; the same bytes are written whatever it is.
    if (plan.wmNameType != "none")
        d.set(w, XCB_ATOM_WM_NAME, d.atom(plan.wmNameType), 8, size, plan.title.data());
    if (plan.netNameType != "none")
        d.set(w, d.atom("_NET_WM_NAME"), d.atom(plan.netNameType), 8, size, plan.title.data());
    // WM_CLASS holds two strings, instance and class, each ended by a null byte. Both nulls count
    // in size(), so the class "ab" gives 6 bytes.
    const std::string wmClass = plan.className + '\0' + plan.className + '\0';
    d.set(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(wmClass.size()), wmClass.data());
    const uint32_t pid = static_cast<uint32_t>(plan.pid.value_or(getpid()));
    // An empty optional also differs from -1, so without --pid this process's own id is written.
    if (plan.pid != -1)
        d.set(w, d.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (plan.noFocus) {
        const uint32_t never = 0;
        d.set(w, d.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &never);
    }
    // Zero-filled and passed one byte short, so the name is terminated even if gethostname cuts it
    // off.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        d.set(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, static_cast<uint32_t>(std::strlen(host)),
              host);
    // Turns the option into the atom's suffix: "dock" gives _NET_WM_WINDOW_TYPE_DOCK. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    std::string typeName = plan.type;
    for (char& ch : typeName)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const xcb_atom_t type = d.atom("_NET_WM_WINDOW_TYPE_" + typeName);
    d.set(w, d.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    std::vector<xcb_atom_t> states;
    if (plan.modal)
        states.push_back(d.atom("_NET_WM_STATE_MODAL"));
    if (plan.fullScreen)
        states.push_back(d.atom("_NET_WM_STATE_FULLSCREEN"));
    // A client may write its state itself while the window is unmapped; once it is mapped, changes
    // have to be requested from the window manager.
    if (!states.empty())
        d.set(w, d.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()),
              states.data());
    if (plan.opacity) {
        // Scales 0 to 1 onto the full 32-bit range and drops the fraction: 1 gives 4294967295 and
        // 0.5 gives 2147483647.
        const uint32_t opacity = static_cast<uint32_t>(*plan.opacity * 0xffffffffu);
        d.set(w, d.atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &opacity);
    }
    if (plan.icon) {
        // Each entry is its width, its height and then its pixels row by row, with the next entry
        // right behind. Here that makes 2 + 256 + 2 + 2304 = 2564 values. A reader that takes the
        // first entry gets plain grey, and one that picks the larger gets the colour.
        std::vector<uint32_t> icon{16, 16};
        icon.insert(icon.end(), 16 * 16, 0xFF808080u);
        icon.push_back(48);
        icon.push_back(48);
        // Columns and rows 16 to 31 are white, which leaves a coloured margin of 16 pixels on all
        // sides.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                icon.push_back(x >= 16 && x < 32 && y >= 16 && y < 32 ? 0xFFFFFFFFu : *plan.icon);
        d.set(w, d.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(icon.size()),
              icon.data());
    }
    xcb_size_hints_t hints{};
    // The 1 marks the size as chosen by the user rather than by the program; the position hint
    // below does the same.
    xcb_icccm_size_hints_set_size(&hints, 1, plan.width, plan.height);
    if (plan.at)
        xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    if (plan.fixed) {
        xcb_icccm_size_hints_set_min_size(&hints, plan.width, plan.height);
        xcb_icccm_size_hints_set_max_size(&hints, plan.width, plan.height);
    }
    xcb_icccm_set_wm_normal_hints(c, w, &hints);
    // Announcing this protocol makes a window manager send a message on close instead of cutting
    // the connection. The main loop discards events unread, so such a request leaves the window
    // open.
    const xcb_atom_t protocols[] = {d.atom("WM_DELETE_WINDOW")};
    d.set(w, d.atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, protocols);
    xcb_map_window(c, w);
    return w;
}

// Waits until every window is mapped and, when a window manager runs, framed and listed by it; `framed`
// are the windows the window manager takes (not the override-redirect ones).
void awaitMapped(Display& d, const std::vector<xcb_window_t>& windows,
                 const std::vector<xcb_window_t>& framed) {
    xcb_connection_t* c = d.c();
    xcb_flush(c);
    const xcb_atom_t extents = d.atom("_NET_FRAME_EXTENTS");
    std::map<xcb_window_t, int> seen; // bit 1: mapped, bit 2: framed
    // A window manager that follows the EWMH hints keeps a window id, 4 bytes, in this root
    // property. It is asked once, so a manager that starts later is not waited for.
    const bool managed = [&] {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, d.screen()->root, d.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0,
                             1),
            nullptr);
        const bool present = reply && xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
        return present;
    }();
    // One deadline covers both waits below, the mapping and the client list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto done = [&] {
        for (xcb_window_t w : windows) {
            const bool byManager = managed && std::find(framed.begin(), framed.end(), w) != framed.end();
            // 3 means mapped and framed. Override-redirect windows, and all windows when no
            // manager runs, need just the mapped bit, as no frame extents will be announced for
            // them.
            const int wanted = byManager ? 3 : 1;
            if ((seen[w] & wanted) != wanted)
                return false;
        }
        return true;
    };
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            die("the windows were not mapped in time");
        // The queue is checked before the poll below, because xcb may have read events from the
        // socket while waiting for a reply. Polling first could then sleep although the awaited
        // event had already arrived.
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                die("lost the display");
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
            continue;
        }
        // The top bit marks events sent by another client; it is dropped so that both kinds
        // compare equal.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_MAP_NOTIFY)
            seen[reinterpret_cast<xcb_map_notify_event_t*>(event)->window] |= 1;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (property->atom == extents)
                seen[property->window] |= 2;
        }
        std::free(event);
    }
    if (!managed)
        return;
    // The window manager lists a new client only after mapping it; wait for that too, so that whoever
    // reads our ids finds the windows in the client list.
    const xcb_atom_t clientList = d.atom("_NET_CLIENT_LIST");
    for (;;) {
        // The length limit counts 32-bit units, so up to 65536 ids are fetched.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, d.screen()->root, clientList, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
        std::vector<xcb_window_t> listed;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            // The reply gives its length in bytes, 4 for each id. The ids are copied because the
            // data belongs to the reply, which is freed next.
            listed.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        // True at once when no window is framed, so a run with nothing but override-redirect
        // windows does not wait here.
        const bool all = std::all_of(framed.begin(), framed.end(), [&](xcb_window_t w) {
            return std::find(listed.begin(), listed.end(), w) != listed.end();
        });
        if (all)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            die("the window manager did not list the windows in time");
        usleep(2000);
    }
}

// Asks the window manager for something through the root window, which is where it listens for
// such messages. The message has room for five values, so data must not hold more; unused ones
// stay zero. It is only queued here, and callers follow with sync.
void send(Display& d, xcb_window_t w, const std::string& type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = d.atom(type);
    std::size_t i = 0;
    for (uint32_t value : data)
        message.data.data32[i++] = value;
    xcb_send_event(d.c(), 0, d.screen()->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// Waits for a reply nobody needs: the server answers in order, so by then it has handled all
// earlier requests. It does not show that the window manager has acted on a message, so "ok" means
// delivered, not done.
void sync(Display& d) {
    std::free(xcb_get_input_focus_reply(d.c(), xcb_get_input_focus(d.c()), nullptr));
}

// The root's child that holds the window: the window manager's frame, or the window itself; 0 when gone.
xcb_window_t topLevelOf(Display& d, xcb_window_t w) {
    xcb_connection_t* c = d.c();
    // Climbs one parent at a time. For a client inside a frame, the first step moves to the frame
    // and the second finds the root above it and stops. Without a frame the window itself is the
    // result. The limit keeps the climb bounded.
    for (int level = 0; level < 16; ++level) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == d.screen()->root)
            break;
        w = parent;
    }
    return w;
}

// The result is in root coordinates because the measured window is a direct child of the root. It
// is "error" when the window no longer exists, so the caller still gets its one line.
std::string frameOf(Display& d, xcb_window_t w) {
    xcb_connection_t* c = d.c();
    w = topLevelOf(d, w);
    if (!w)
        return "error";
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return "error";
    char line[128];
    // X11 leaves the border out of a window's size, so it is added on both sides: width 400 with
    // border 2 is reported as 404.
    std::snprintf(line, sizeof line, "%d %d %d %d", g->x, g->y, g->width + 2 * g->border_width,
                  g->height + 2 * g->border_width);
    std::free(g);
    return line;
}

// Output to a pipe is buffered in blocks; without the flush, a caller waiting for its answer would
// never see it.
void answer(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Waits for the frame to reach `x` from its configure reports, so the time is the report's own and no
// polling interval adds to it.
std::string awaitMove(Display& d, xcb_window_t w, long x, long ms) {
    xcb_connection_t* c = d.c();
    const xcb_window_t frame = topLevelOf(d, w);
    if (!frame)
        return "error";
    // Selected before the frame is read, so a move after the read is always reported.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Replaces this client's own event selection on that window. If the frame is the window
    // itself, property events stop, which no longer matters after awaitMapped.
    xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &mask);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    if (!g)
        return "error";
    const double readAt = monotonic();
    // A frame that is already far enough is reported with the time of this reading, not the time
    // it got there.
    const bool there = g->x >= x;
    std::free(g);
    char line[64];
    if (there) {
        std::snprintf(line, sizeof line, "%.6f", readAt);
        return line;
    }
    const double end = monotonic() + static_cast<double>(ms) / 1000;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The clock is read as soon as the event is taken from the queue, before it is
            // examined.
            const double at = monotonic();
            const bool moved = (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
                               reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == frame &&
                               reinterpret_cast<xcb_configure_notify_event_t*>(event)->x >= x;
            std::free(event);
            if (moved) {
                std::snprintf(line, sizeof line, "%.6f", at);
                return line;
            }
        }
        const double left = end - monotonic();
        if (left <= 0 || xcb_connection_has_error(c))
            return "late";
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        // Adds 1 because the cast rounds down: with 0.4 ms left the timeout would be 0 and the
        // loop would spin until the end.
        poll(&fd, 1, static_cast<int>(left * 1000) + 1);
    }
}

// `listedAt`: when every window was mapped and listed by the window manager.
void command(Display& d, const std::string& line, double listedAt) {
    // Tries the patterns in turn and gives one answer line, or two for grab. Unknown input is
    // answered as well, so a caller that reads one line for each command stays in step.
    unsigned long a = 0;
    long x = 0, y = 0;
    if (std::sscanf(line.c_str(), "iconify %lu", &a) == 1) {
        send(d, static_cast<xcb_window_t>(a), "WM_CHANGE_STATE", {XCB_ICCCM_WM_STATE_ICONIC});
        sync(d);
        answer("ok");
    } else if (std::sscanf(line.c_str(), "activate %lu", &a) == 1) {
        // In the EWMH hints the first value names who is asking, and 2 stands for a pager or
        // similar tool rather than an ordinary application.
        send(d, static_cast<xcb_window_t>(a), "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
        sync(d);
        answer("ok");
    } else if (std::sscanf(line.c_str(), "warp %ld %ld", &x, &y) == 2) {
        // With no source window and the root as destination, the coordinates are absolute.
        xcb_warp_pointer(d.c(), XCB_NONE, d.screen()->root, 0, 0, 0, 0, static_cast<int16_t>(x),
                         static_cast<int16_t>(y));
        sync(d);
        answer("ok");
    } else if (std::sscanf(line.c_str(), "frame %lu", &a) == 1) {
        answer(frameOf(d, static_cast<xcb_window_t>(a)));
    } else if (std::sscanf(line.c_str(), "moved %lu %ld %ld", &a, &x, &y) == 3) {
        // Here x is the edge to reach and y the time limit in milliseconds. Later commands wait
        // until this one has answered.
        answer(awaitMove(d, static_cast<xcb_window_t>(a), x, y));
    } else if (line == "listed") {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%.6f", listedAt);
        answer(stamp);
    } else if (std::sscanf(line.c_str(), "grab %lu", &a) == 1) {
        xcb_grab_server(d.c());
        // The grab must be in force before "grabbed" is printed, since the caller may rely on it
        // at once.
        sync(d);
        answer("grabbed");
        // usleep counts microseconds, hence the factor of 1000. The hold is capped at 10000 ms, so
        // a large number cannot block the display for longer than 10 s.
        usleep(static_cast<useconds_t>(std::min<unsigned long>(a, 10000) * 1000));
        xcb_ungrab_server(d.c());
        // Sends the queued ungrab and waits for it, so that "released" is true when printed.
        sync(d);
        answer("released");
    } else {
        answer("unknown command");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    // The variable counts only when there are no arguments at all; the two are not merged.
    if (const char* fromEnvironment = std::getenv("LUMARO_TESTWINDOW_ARGS"); argc == 1 && fromEnvironment) {
        std::string word;
        for (const char* c = fromEnvironment;; ++c) {
            // The terminator is treated like a space, so the last word is kept too. Repeated
            // spaces add no empty words. There is no quoting, so a title given this way cannot
            // contain a space.
            if (*c == ' ' || *c == '\0') {
                if (!word.empty())
                    arguments.push_back(word);
                word.clear();
                if (*c == '\0')
                    break;
            } else {
                word += *c;
            }
        }
    }
    // Parsed before the display is opened, so --help and argument errors work without an X server.
    const std::vector<WindowPlan> plans = parse(arguments);
    Display d;
    std::vector<xcb_window_t> windows, framed;
    for (const WindowPlan& plan : plans) {
        windows.push_back(create(d, plan));
        // Override-redirect windows bypass the manager and never appear in its list; waiting for
        // them there would run into the deadline.
        if (!plan.override)
            framed.push_back(windows.back());
    }
    awaitMapped(d, windows, framed);
    const double listedAt = monotonic();
    // The ids come in the order of the plans, so a caller can match the first line to the first
    // window.
    for (xcb_window_t w : windows)
        std::printf("%u\n", w);
    std::fflush(stdout);

    // Watching the X socket as well keeps its events from piling up and shows when the server goes
    // away.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(d.c()), POLLIN, 0}};
    std::string pending;
    for (;;) {
        // Commands wait for replies, during which events can be queued, so the queue is emptied
        // before each sleep.
        while (xcb_generic_event_t* event = xcb_poll_for_event(d.c()))
            std::free(event);
        if (xcb_connection_has_error(d.c()))
            return 0;
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return 1;
        if (fds[0].revents) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            // End of input and real read errors count as closed; an interrupted or empty read is
            // tried again later.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                if (!stay)
                    return 0;
                fds[0].fd = -1; // poll skips it from now on
            }
            if (n > 0)
                pending.append(buffer, static_cast<std::size_t>(n));
            // One read may hold several commands or part of one. After "frame 5\nlis" the first is
            // run and "lis" waits for the rest. A last line without a newline is not run.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                command(d, pending.substr(0, end), listedAt);
                pending.erase(0, end + 1);
            }
        }
        if (fds[1].revents & (POLLHUP | POLLERR))
            return 0;
    }
}
