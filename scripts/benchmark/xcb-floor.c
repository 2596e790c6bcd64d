/* The floor of the window list: a pipelined xcb client that reads what Lumaro reads of every client window
 * (tree, client list, monitors, then geometry, position, attributes and eleven properties a window), each
 * batch of requests sent before any reply is read.
 *   xcb-floor list                     one listing; prints "WINDOWS MICROSECONDS"
 *   xcb-floor poll SECONDS [PAUSE_MS]  lists for SECONDS, pausing PAUSE_MS (450) after each listing
 *   xcb-floor route SECONDS            the same every 450 ms, and moves each window that was not listed
 *                                      before to x 2000 (the second monitor) as it finds it; prints "listed"
 *                                      once its first listing is done
 *   xcb-floor watch PAUSE_MS           lists once, prints "listed" and then keeps the list as a program
 *                                      that follows the windows' events would: one round trip (the stack)
 *                                      every PAUSE_MS, the events read as they come; ends on SIGTERM
 *   xcb-floor draw                     a panel's floor, driven by lines on its standard input: "show TEXT"
 *                                      maps a new 400x300 window at 2000,100 and draws TEXT once it is
 *                                      exposed, "renew TEXT" draws TEXT in it anew, "close" destroys it */
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

enum { PROPERTIES = 11, ASKS = PROPERTIES + 3 };
static const char* names[PROPERTIES] = {"_NET_WM_PID",
                                        "_NET_FRAME_EXTENTS",
                                        "_NET_WM_WINDOW_TYPE",
                                        "_NET_WM_STATE",
                                        "_NET_WM_WINDOW_OPACITY",
                                        "_NET_WM_NAME",
                                        "WM_NAME",
                                        "WM_CLASS",
                                        "WM_TRANSIENT_FOR",
                                        "WM_NORMAL_HINTS",
                                        "WM_STATE"};
static xcb_atom_t atoms[PROPERTIES];
static xcb_atom_t clientList;

static void discard(xcb_connection_t* c, unsigned int sequence) {
    void* reply = xcb_wait_for_reply(c, sequence, NULL);
    free(reply);
}

/* One listing; the number of client windows read, and when `seen` is given, the windows themselves (the
 * caller frees them). */
static int list(xcb_connection_t* c, xcb_window_t root, xcb_window_t** seen) {
    xcb_query_tree_cookie_t tree = xcb_query_tree(c, root);
    xcb_get_property_cookie_t clients = xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1 << 16);
    xcb_randr_get_monitors_cookie_t monitors = xcb_randr_get_monitors(c, root, 1);
    free(xcb_randr_get_monitors_reply(c, monitors, NULL));
    xcb_query_tree_reply_t* top = xcb_query_tree_reply(c, tree, NULL);
    xcb_get_property_reply_t* managed = xcb_get_property_reply(c, clients, NULL);
    int count = managed ? xcb_get_property_value_length(managed) / 4 : 0;
    xcb_window_t* windows = managed ? xcb_get_property_value(managed) : NULL;
    /* One level up from each client to its frame, all at once, as a reparenting manager puts it there. */
    xcb_query_tree_cookie_t* up = malloc(sizeof *up * (size_t)(count + 1));
    for (int i = 0; i < count; ++i)
        up[i] = xcb_query_tree(c, windows[i]);
    for (int i = 0; i < count; ++i)
        free(xcb_query_tree_reply(c, up[i], NULL));
    unsigned int* asks = malloc(sizeof *asks * (size_t)(count * ASKS + 1));
    for (int i = 0; i < count; ++i) {
        unsigned int* a = asks + i * ASKS;
        a[0] = xcb_get_geometry(c, windows[i]).sequence;
        a[1] = xcb_translate_coordinates(c, windows[i], root, 0, 0).sequence;
        a[2] = xcb_get_window_attributes(c, windows[i]).sequence;
        for (int p = 0; p < PROPERTIES; ++p)
            a[3 + p] =
                xcb_get_property(c, 0, windows[i], atoms[p], XCB_GET_PROPERTY_TYPE_ANY, 0, 1024).sequence;
    }
    xcb_flush(c);
    for (int i = 0; i < count * ASKS; ++i)
        discard(c, asks[i]);
    free(asks);
    free(up);
    if (seen) {
        *seen = malloc(sizeof **seen * (size_t)(count + 1));
        if (count)
            memcpy(*seen, windows, sizeof **seen * (size_t)count);
    }
    free(managed);
    free(top);
    return count;
}

/* Moves `window` as the app does: a tool's _NET_MOVERESIZE_WINDOW of its position, static gravity. */
static void move(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    xcb_client_message_event_t message = {0};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, "_NET_MOVERESIZE_WINDOW");
    message.data.data32[0] = XCB_GRAVITY_STATIC | (1u << 8) | (1u << 9) | (2u << 12);
    message.data.data32[1] = 2000;
    message.data.data32[2] = 200;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   (const char*)&message);
    xcb_flush(c);
}

static int known(const xcb_window_t* windows, int count, xcb_window_t window) {
    for (int i = 0; i < count; ++i)
        if (windows[i] == window)
            return 1;
    return 0;
}

static void route(xcb_connection_t* c, xcb_window_t root, double seconds) {
    const double end = now() + seconds;
    xcb_window_t* before = NULL;
    int count = list(c, root, &before);
    printf("listed\n");
    fflush(stdout);
    while (now() < end) {
        struct timespec pause = {0, 450 * 1000 * 1000};
        nanosleep(&pause, NULL);
        xcb_window_t* seen = NULL;
        const int n = list(c, root, &seen);
        for (int i = 0; i < n; ++i)
            if (!known(before, count, seen[i]))
                move(c, root, seen[i]);
        free(before);
        before = seen;
        count = n;
    }
    free(before);
}

static void watch(xcb_connection_t* c, xcb_window_t root, long pause) {
    xcb_window_t* windows = NULL;
    const int count = list(c, root, &windows);
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    for (int i = 0; i < count; ++i)
        xcb_change_window_attributes(c, windows[i], XCB_CW_EVENT_MASK, mask);
    const uint32_t rootMask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, rootMask);
    free(windows);
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    printf("listed\n");
    fflush(stdout);
    while (!xcb_connection_has_error(c)) {
        struct timespec t = {pause / 1000, pause % 1000 * 1000 * 1000};
        nanosleep(&t, NULL);
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c)))
            free(e);
        free(xcb_get_property_reply(c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 1 << 16),
                                    NULL));
    }
}

static void drawText(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, const char* text) {
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    xcb_image_text_8(c, (uint8_t)strnlen(text, 255), window, gc, 20, 40, text);
    xcb_flush(c);
}

static void draw(xcb_connection_t* c, xcb_screen_t* screen) {
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, screen->root, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT,
                  (uint32_t[]){screen->black_pixel, screen->white_pixel, font});
    xcb_window_t window = 0;
    char line[512];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = 0;
        if (strncmp(line, "show ", 5) == 0 && !window) {
            window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 2000, 100, 400, 300, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                              (uint32_t[]){screen->white_pixel, 1, XCB_EVENT_MASK_EXPOSURE});
            xcb_map_window(c, window);
            xcb_flush(c);
            xcb_generic_event_t* e;
            while ((e = xcb_wait_for_event(c)) && (e->response_type & 0x7f) != XCB_EXPOSE)
                free(e);
            free(e);
            drawText(c, window, gc, line + 5);
        } else if (strncmp(line, "renew ", 6) == 0 && window) {
            drawText(c, window, gc, line + 6);
        } else if (strcmp(line, "close") == 0 && window) {
            xcb_destroy_window(c, window);
            xcb_flush(c);
            window = 0;
        }
    }
}

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xcb-floor: no display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (int p = 0; p < PROPERTIES; ++p)
        atoms[p] = atom(c, names[p]);
    clientList = atom(c, "_NET_CLIENT_LIST");
    if (argc == 2 && strcmp(argv[1], "list") == 0) {
        const double start = now();
        int count = list(c, root, NULL);
        printf("%d %.1f\n", count, (now() - start) * 1e6);
    } else if ((argc == 3 || argc == 4) && strcmp(argv[1], "poll") == 0) {
        const double end = now() + atof(argv[2]);
        const long pause = argc == 4 ? atol(argv[3]) : 450;
        while (now() < end) {
            list(c, root, NULL);
            struct timespec t = {pause / 1000, pause % 1000 * 1000 * 1000};
            nanosleep(&t, NULL);
        }
    } else if (argc == 3 && strcmp(argv[1], "route") == 0) {
        route(c, root, atof(argv[2]));
    } else if (argc == 2 && strcmp(argv[1], "draw") == 0) {
        draw(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data);
    } else if (argc == 3 && strcmp(argv[1], "watch") == 0) {
        watch(c, root, atol(argv[2]));
    } else {
        fprintf(stderr,
                "usage: xcb-floor list | poll SECONDS [PAUSE_MS] | route SECONDS | watch PAUSE_MS | draw\n");
        return 2;
    }
    xcb_disconnect(c);
    return 0;
}
