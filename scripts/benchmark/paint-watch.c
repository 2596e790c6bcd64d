/* The benchmark's eye on a window's paints: follows the DAMAGE of one client window and types into it with
 * XTEST (both spoken raw, so it needs no more than libxcb). A paint counts when it covers 1024 px or more,
 * so a text cursor's blink does not; after a key, 4096 px or more, so a button that a background rescan
 * greys and restores (the overview's refresh) is not taken for the key's view. A window is settled once it
 * has not painted for QUIET ms and the processes PID... (its program and the X server) used less than a tenth
 * of a core meanwhile; the figure is its last paint before that. Times are CLOCK_MONOTONIC seconds.
 *   paint-watch open TITLE PID...      prints "ready", waits for a new client window named TITLE, then
 *                                      "WINDOW FIRST LAST": its first paint and its last before settling
 *   paint-watch keys WINDOW KEYS PID...  for each character of KEYS ('<' is BackSpace): waits until the
 *                                      window is settled, focuses it, types the key and prints the
 *                                      milliseconds to its last paint before settling (-1: no paint)
 *   paint-watch close WINDOW           asks the window to close (WM_DELETE_WINDOW)
 *   paint-watch screen PID...          prints "ready", then "FIRST LAST" of the paints anywhere on the
 *                                      screen (the root window's damage takes in its children's) */
#define _GNU_SOURCE
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum {
    SMALLEST = 1024,
    KEY_SMALLEST = 4096,
    OPEN_QUIET_MS = 500,
    KEY_QUIET_MS = 200,
    OPEN_BOUND_S = 30,
    KEY_BOUND_S = 5
};

static xcb_extension_t damageExtension = {"DAMAGE", 0};
static xcb_extension_t testExtension = {"XTEST", 0};

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

/* One request of an extension, `size` bytes with its header first; its sequence number. */
static unsigned int raw(xcb_connection_t* c, xcb_extension_t* ext, uint8_t opcode, void* body, size_t size,
                        int isvoid) {
    struct iovec parts[4];
    parts[2].iov_base = body;
    parts[2].iov_len = size;
    parts[3].iov_base = NULL;
    parts[3].iov_len = -size & 3;
    xcb_protocol_request_t request = {2, ext, opcode, (uint8_t)isvoid};
    return xcb_send_request(c, isvoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &request);
}

static int damageEvent = -1;

/* Follows the damage of `window` (raw rectangles: one event for each drawing). */
static int followDamage(xcb_connection_t* c, xcb_window_t window) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &damageExtension);
    if (!ext || !ext->present)
        return 0;
    damageEvent = ext->first_event;
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint32_t major_version, minor_version;
    } version = {0, 0, 0, 1, 1};
    free(xcb_wait_for_reply(c, raw(c, &damageExtension, 0, &version, sizeof version, 0), NULL));
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint32_t damage, drawable;
        uint8_t level, pad[3];
    } create = {0, 0, 0, xcb_generate_id(c), window, 0, {0}};
    raw(c, &damageExtension, 1, &create, sizeof create, 1);
    xcb_flush(c);
    return 1;
}

/* Clock ticks the processes used so far. */
static long ticks(char** pids) {
    long total = 0;
    for (; *pids; ++pids) {
        char path[64], line[1024];
        snprintf(path, sizeof path, "/proc/%s/stat", *pids);
        FILE* f = fopen(path, "re");
        if (!f)
            continue;
        size_t n = fread(line, 1, sizeof line - 1, f);
        fclose(f);
        line[n] = 0;
        char* p = strrchr(line, ')');
        long utime = 0, stime = 0;
        if (p && sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) == 2)
            total += utime + stime;
    }
    return total;
}

/* Paints of the followed window until it settles or `bound` passes: the first and the last, 0 for none. */
static void settle(xcb_connection_t* c, char** pids, int quietMs, long smallest, double bound, double* first,
                   double* last) {
    const long perSecond = sysconf(_SC_CLK_TCK);
    double quietSince = now();
    long ticksThen = ticks(pids);
    *first = *last = 0;
    struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    while (now() < bound) {
        poll(&fd, 1, 20);
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) {
            if ((e->response_type & 0x7f) == damageEvent) {
                const xcb_rectangle_t* area = (const xcb_rectangle_t*)((const char*)e + 16);
                if ((long)area->width * area->height >= smallest) {
                    *last = now();
                    if (*first == 0)
                        *first = *last;
                    quietSince = *last;
                    ticksThen = ticks(pids);
                }
            }
            free(e);
        }
        if (xcb_connection_has_error(c))
            return;
        const double quiet = now() - quietSince;
        if (quiet * 1000 >= quietMs) {
            const long used = ticks(pids) - ticksThen;
            if (used * 10 < quiet * perSecond)
                return;
            quietSince = now();
            ticksThen = ticks(pids);
        }
    }
}

static xcb_get_property_reply_t* property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                          xcb_atom_t type) {
    return xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1 << 16), NULL);
}

/* A client window named `title` that is not among the `count` windows of `known`, else 0. */
static xcb_window_t newClient(xcb_connection_t* c, xcb_window_t root, const char* title, xcb_window_t* known,
                              int count) {
    xcb_get_property_reply_t* list = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    xcb_window_t found = 0;
    const int n = list ? xcb_get_property_value_length(list) / 4 : 0;
    const xcb_window_t* windows = list ? xcb_get_property_value(list) : NULL;
    for (int i = n - 1; i >= 0 && !found; --i) {
        int old = 0;
        for (int k = 0; k < count && !old; ++k)
            old = known[k] == windows[i];
        if (old)
            continue;
        xcb_get_property_reply_t* name =
            property(c, windows[i], atom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY);
        if (name && xcb_get_property_value_length(name) == (int)strlen(title) &&
            memcmp(xcb_get_property_value(name), title, strlen(title)) == 0)
            found = windows[i];
        free(name);
    }
    free(list);
    return found;
}

static int openMode(xcb_connection_t* c, xcb_window_t root, const char* title, char** pids) {
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, (uint32_t[]){XCB_EVENT_MASK_PROPERTY_CHANGE});
    xcb_get_property_reply_t* list = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const int count = list ? xcb_get_property_value_length(list) / 4 : 0;
    xcb_window_t* known = malloc(sizeof *known * (size_t)(count + 1));
    if (count)
        memcpy(known, xcb_get_property_value(list), sizeof *known * (size_t)count);
    free(list);
    printf("ready\n");
    fflush(stdout);
    const double bound = now() + OPEN_BOUND_S;
    xcb_window_t window = 0;
    const xcb_atom_t clients = atom(c, "_NET_CLIENT_LIST");
    struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    while (!window && now() < bound && !xcb_connection_has_error(c)) {
        /* Waited for no longer than the bound: an idle desktop may send no event at all. */
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            const double left = bound - now();
            poll(&fd, 1, left > 0 ? (int)(left * 1000) + 1 : 0);
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            ((xcb_property_notify_event_t*)e)->atom == clients)
            window = newClient(c, root, title, known, count);
        free(e);
    }
    free(known);
    if (!window || !followDamage(c, window)) {
        fprintf(stderr, "paint-watch: no new window \"%s\"\n", title);
        return 1;
    }
    double first, last;
    settle(c, pids, OPEN_QUIET_MS, SMALLEST, bound, &first, &last);
    printf("%u %.6f %.6f\n", window, first, last);
    return 0;
}

static xcb_keycode_t keycode(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int span = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, (uint8_t)span), NULL);
    xcb_keycode_t found = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < span * map->keysyms_per_keycode && !found; ++i)
            if (syms[i] == sym)
                found = (xcb_keycode_t)(setup->min_keycode + i / map->keysyms_per_keycode);
    }
    free(map);
    return found;
}

static void fakeKey(xcb_connection_t* c, xcb_window_t root, uint8_t type, xcb_keycode_t key) {
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint8_t type, detail, pad0[2];
        uint32_t time, root;
        uint8_t pad1[8];
        int16_t x, y;
        uint8_t pad2[7], device;
    } input = {0, 0, 0, type, key, {0}, 0, root, {0}, 0, 0, {0}, 0};
    raw(c, &testExtension, 2, &input, sizeof input, 1);
}

static int keysMode(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const char* keys,
                    char** pids) {
    if (!followDamage(c, window))
        return 1;
    double first, last;
    settle(c, pids, OPEN_QUIET_MS, SMALLEST, now() + OPEN_BOUND_S, &first, &last);
    for (const char* k = keys; *k; ++k) {
        const xcb_keycode_t key = keycode(c, *k == '<' ? 0xff08 : (xcb_keysym_t)(unsigned char)*k);
        if (!key) {
            fprintf(stderr, "paint-watch: no key for '%c'\n", *k);
            return 1;
        }
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        settle(c, pids, OPEN_QUIET_MS, SMALLEST, now() + OPEN_BOUND_S, &first, &last);
        const double typed = now();
        fakeKey(c, root, XCB_KEY_PRESS, key);
        fakeKey(c, root, XCB_KEY_RELEASE, key);
        xcb_flush(c);
        settle(c, pids, KEY_QUIET_MS, KEY_SMALLEST, typed + KEY_BOUND_S, &first, &last);
        printf("%.3f\n", last ? (last - typed) * 1000 : -1.0);
        fflush(stdout);
    }
    return 0;
}

static int closeMode(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t message = {0};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    return 0;
}

static int screenMode(xcb_connection_t* c, xcb_window_t root, char** pids) {
    if (!followDamage(c, root))
        return 1;
    double first, last;
    settle(c, pids, 100, SMALLEST, now() + 2, &first, &last); /* what was reported as the damage began */
    printf("ready\n");
    fflush(stdout);
    const double bound = now() + OPEN_BOUND_S;
    do
        settle(c, pids, OPEN_QUIET_MS, SMALLEST, bound, &first, &last);
    while (first == 0 && now() < bound);
    printf("%.6f %.6f\n", first, last);
    return 0;
}

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "paint-watch: no display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    int status = 2;
    if (argc >= 3 && strcmp(argv[1], "open") == 0)
        status = openMode(c, root, argv[2], argv + 3);
    else if (argc >= 4 && strcmp(argv[1], "keys") == 0)
        status = keysMode(c, root, (xcb_window_t)strtoul(argv[2], NULL, 0), argv[3], argv + 4);
    else if (argc >= 2 && strcmp(argv[1], "screen") == 0)
        status = screenMode(c, root, argv + 2);
    else if (argc == 3 && strcmp(argv[1], "close") == 0)
        status = closeMode(c, (xcb_window_t)strtoul(argv[2], NULL, 0));
    else
        fprintf(stderr, "usage: paint-watch open TITLE PID... | keys WINDOW KEYS PID... | close WINDOW | "
                        "screen PID...\n");
    xcb_disconnect(c);
    return status;
}
