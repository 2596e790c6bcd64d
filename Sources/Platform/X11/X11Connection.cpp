// The X requests behind the window list, the accessibility stand-in, activation and the pointer.
#include "X11/X11Connection.h"

#include "X11/NetWmIcon.h"
#include "X11/X11Text.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace lumaro {

namespace {

using Clock = std::chrono::steady_clock;

AccessError fail(AccessError::Kind kind, std::string message) {
    return {kind, std::move(message)};
}

AccessError timedOut() {
    return fail(AccessError::Kind::cannotComplete, "The X server did not answer in time.");
}

template <class T> struct Freed {
    void operator()(T* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Freed<T>>;

// The outcome of waiting for one reply.
template <class T> struct Awaited {
    Reply<T> reply;
    bool late = false;    // the deadline passed first
    bool refused = false; // the server answered with an error (a window that is gone)
    bool lost = false;    // the connection broke
};

// Waits for one reply, at most until the deadline. xcb_wait_for_reply has no time-out, so the wait is a
// poll on the connection's descriptor, and xcb_poll_for_reply reads whatever has arrived. The caller holds
// the connection's lock, so no other thread can take the bytes the poll is waiting for.
template <class T> Awaited<T> await(xcb_connection_t* c, unsigned int sequence, Clock::time_point deadline) {
    Awaited<T> out;
    xcb_flush(c);
    for (;;) {
        if (xcb_connection_has_error(c)) {
            out.lost = true;
            return out;
        }
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error)) {
            out.reply.reset(static_cast<T*>(reply));
            if (error) {
                out.refused = true;
                std::free(error);
            } else if (!reply) {
                out.refused = true;
            }
            return out;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            xcb_discard_reply(c, sequence);
            out.late = true;
            return out;
        }
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    }
}

// Requests sent in one go whose replies are then read. Whatever is still owed when the batch ends early (a
// time-out, a window gone) is discarded: xcb would otherwise keep those replies for the connection's life.
class Batch {
public:
    Batch(xcb_connection_t* c, Clock::time_point deadline) : c_(c), deadline_(deadline) {}
    ~Batch() {
        for (unsigned int sequence : owed_)
            xcb_discard_reply(c_, sequence);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    unsigned int add(unsigned int sequence) {
        owed_.insert(sequence);
        return sequence;
    }
    template <class T> Awaited<T> take(unsigned int sequence) {
        owed_.erase(sequence);
        return await<T>(c_, sequence, deadline_);
    }

private:
    xcb_connection_t* c_;
    Clock::time_point deadline_;
    std::unordered_set<unsigned int> owed_;
};

std::optional<std::string> text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

std::optional<std::string> text(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (!reply || reply->type != type)
        return std::nullopt;
    return text(reply);
}

// A title read only in part: whole characters, then without its last grapheme cluster, which the rest may
// have continued (a base letter whose accent was cut off).
std::string title(const std::string& bytes, X11Text::Encoding encoding,
                  const xcb_get_property_reply_t* reply) {
    const bool cut = reply->bytes_after > 0;
    std::string decoded = X11Text::decode(bytes, encoding, cut);
    if (!cut)
        return decoded;
    const QString whole = QString::fromStdString(decoded);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, whole);
    clusters.toEnd();
    const qsizetype end = clusters.toPreviousBoundary();
    return end < 0 ? std::string() : whole.left(end).toStdString();
}

std::vector<uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    return {data, data + xcb_get_property_value_length(reply) / 4};
}

} // namespace

struct X11Connection::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_ewmh_connection_t ewmh{};
    bool randr = false;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t opacity = XCB_ATOM_NONE;
    /// The server names the process behind each local client (X-Resource 1.2).
    bool clientIds = false;
    /// The bits of a resource id that a client chooses; the others name the client.
    uint32_t idMask = 0;
    /// Held by every operation, so the thread waiting for a reply is the one that reads it.
    std::mutex io;

    ~State() {
        if (ewmh.connection)
            xcb_ewmh_connection_wipe(&ewmh);
        if (c)
            xcb_disconnect(c);
    }

    xcb_atom_t intern(const char* name) const {
        auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    unsigned int property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t length = 1024) const {
        return xcb_get_property(c, 0, w, name, type, 0, length).sequence;
    }

    // The window list is kept between calls and each entry stays valid until an event of its window says
    // otherwise: the connection watches the root's children and every window it has read, so a quiet
    // desktop costs one round trip a listing however many windows it holds.
    /// Window reads by window, frames in root coordinates.
    std::unordered_map<xcb_window_t, X11Window> reads;
    /// Client → the root's child that holds it.
    std::unordered_map<xcb_window_t, xcb_window_t> frames;
    /// The root's child → the client it holds.
    std::unordered_map<xcb_window_t, xcb_window_t> clientIn;
    /// Root's children that are no clients → whether they are mapped override-redirect windows.
    std::unordered_map<xcb_window_t, bool> drawn;
    /// Windows whose property and structure events this connection receives.
    std::unordered_set<xcb_window_t> watched;
    /// How many reports have been absorbed so far.
    std::uint64_t reports = 0;

    /// The thread that holds the desktop still, and how often it took the hold.
    std::thread::id holder;
    int holds = 0;
    /// What the holder's first listing saw: the list, the origin and the active window.
    std::optional<std::vector<X11Window>> heldStack;
    std::optional<Point> heldOrigin;
    std::optional<std::optional<uint32_t>> heldActive;

    bool holding() const { return holds > 0 && holder == std::this_thread::get_id(); }

    void watch(xcb_window_t w) {
        if (!watched.insert(w).second)
            return;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    }

    void forget(xcb_window_t w) {
        reads.erase(w);
        drawn.erase(w);
        if (const auto it = clientIn.find(w); it != clientIn.end())
            reads.erase(it->second); // the frame moved or changed: so did the client's outer frame
    }

    void unframe(xcb_window_t client) {
        if (const auto it = frames.find(client); it != frames.end()) {
            clientIn.erase(it->second);
            frames.erase(it);
        }
    }

    /// Applies the events that have arrived to what is kept. Errors of the event selections (a window
    /// gone before the selection reached the server) arrive here too and change nothing.
    void absorbEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            ++reports;
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY:
                reads.erase(reinterpret_cast<xcb_property_notify_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_NOTIFY:
                forget(reinterpret_cast<xcb_configure_notify_event_t*>(event)->window);
                break;
            case XCB_MAP_NOTIFY:
                forget(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
                break;
            case XCB_UNMAP_NOTIFY:
                forget(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
                break;
            case XCB_GRAVITY_NOTIFY:
                forget(reinterpret_cast<xcb_gravity_notify_event_t*>(event)->window);
                break;
            case XCB_REPARENT_NOTIFY: {
                const xcb_window_t w = reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window;
                forget(w);
                unframe(w);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const xcb_window_t w = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                forget(w);
                unframe(w);
                clientIn.erase(w);
                watched.erase(w);
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
    }

    /// Waits until a report arrives after the first `seen`, at most until the deadline; false when none
    /// came. `lock` holds `io` on entry and on return; it is let go while waiting, so other operations
    /// run meanwhile. Whoever holds the lock absorbs what arrives, so the count tells what the descriptor
    /// may no longer show; the wait is cut into slices, so such a report is noticed within one.
    bool awaitReport(std::uint64_t seen, Clock::time_point deadline, std::unique_lock<std::mutex>& lock) {
        for (;;) {
            absorbEvents();
            if (reports != seen)
                return true;
            if (xcb_connection_has_error(c))
                return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            lock.unlock();
            pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 4)));
            lock.lock();
        }
    }

    /// Asks for the monitors when the origin depends on them; 0 when it does not.
    unsigned int askOrigin(Batch& batch) const {
        return randr ? batch.add(xcb_randr_get_monitors(c, root, 1).sequence) : 0;
    }

    AccessResult<Point> originOf(Batch& batch, unsigned int monitors) const {
        if (!monitors)
            return Point{0, 0};
        const auto got = batch.take<xcb_randr_get_monitors_reply_t>(monitors);
        if (got.late)
            return timedOut();
        if (!got.reply)
            return Point{0, 0};
        std::optional<Point> first;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(got.reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const Point corner{static_cast<double>(it.data->x), static_cast<double>(it.data->y)};
            if (it.data->primary)
                return corner;
            if (!first)
                first = corner;
        }
        return first.value_or(Point{0, 0});
    }

    AccessResult<Point> origin(Clock::time_point deadline) const {
        Batch batch(c, deadline);
        return originOf(batch, askOrigin(batch));
    }

    /// The process behind each client, by the client's part of its ids; absent when the server cannot
    /// tell, and then windows keep the owner they name themselves.
    using Owners = std::optional<std::unordered_map<uint32_t, int32_t>>;

    /// Asks in one request for the processes behind the clients that made `windows`; 0 when not asked.
    unsigned int askOwners(Batch& batch, const std::vector<xcb_window_t>& windows) const {
        if (!clientIds || windows.empty())
            return 0;
        std::vector<xcb_res_client_id_spec_t> specs;
        std::unordered_set<uint32_t> asked;
        for (xcb_window_t w : windows)
            // The server's own resources (client 0) have no process; a 0 would also ask for every client.
            if (const uint32_t client = w & ~idMask; client && asked.insert(client).second)
                specs.push_back({client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
        if (specs.empty())
            return 0;
        return batch.add(
            xcb_res_query_client_ids(c, static_cast<uint32_t>(specs.size()), specs.data()).sequence);
    }

    AccessResult<Owners> ownersOf(Batch& batch, unsigned int sequence) const {
        if (!sequence)
            return Owners();
        const auto got = batch.take<xcb_res_query_client_ids_reply_t>(sequence);
        if (got.late)
            return timedOut();
        if (!got.reply)
            return Owners();
        // Clients of other machines, and local ones the server cannot trace, get no entry.
        std::unordered_map<uint32_t, int32_t> owners;
        for (auto it = xcb_res_query_client_ids_ids_iterator(got.reply.get()); it.rem;
             xcb_res_client_id_value_next(&it)) {
            const auto& [client, length] = *it.data;
            if ((client.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && length == 4) {
                const uint32_t pid = *xcb_res_client_id_value_value(it.data);
                if (pid > 0 && pid <= INT32_MAX)
                    owners[client.client & ~idMask] = static_cast<int32_t>(pid);
            }
        }
        return Owners(std::move(owners));
    }

    // Everything one window read needs, asked in one go.
    struct Asks {
        xcb_window_t id = 0;
        /// The owner asked for this window alone; 0 when a listing asks for all its windows at once.
        unsigned int owner = 0;
        unsigned int geometry, place, attributes, pid, extents, types, states, alpha, netName, name, wmClass,
            transient, hints, state;
    };

    Asks ask(Batch& batch, xcb_window_t id, bool alone = true) {
        // Watched before it is read, so a change after the read is always reported.
        watch(id);
        Asks a;
        a.id = id;
        if (alone)
            a.owner = askOwners(batch, {id});
        a.geometry = batch.add(xcb_get_geometry(c, id).sequence);
        a.place = batch.add(xcb_translate_coordinates(c, id, root, 0, 0).sequence);
        a.attributes = batch.add(xcb_get_window_attributes(c, id).sequence);
        a.pid = batch.add(property(id, ewmh._NET_WM_PID, XCB_ATOM_CARDINAL));
        a.extents = batch.add(property(id, ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL));
        a.types = batch.add(property(id, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM));
        a.states = batch.add(property(id, ewmh._NET_WM_STATE, XCB_ATOM_ATOM));
        a.alpha = batch.add(property(id, opacity, XCB_ATOM_CARDINAL));
        a.netName = batch.add(property(id, ewmh._NET_WM_NAME, ewmh.UTF8_STRING));
        a.name = batch.add(property(id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
        a.wmClass = batch.add(property(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
        a.transient = batch.add(property(id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW));
        a.hints = batch.add(property(id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS));
        a.state = batch.add(property(id, wmState, wmState));
        return a;
    }

    // Reads of many windows: their owners in one request ahead of them, then each window's requests.
    struct Reads {
        unsigned int owners = 0;
        std::vector<Asks> asks;
    };

    Reads askAll(Batch& batch, const std::vector<xcb_window_t>& windows) {
        Reads r{askOwners(batch, windows), {}};
        for (xcb_window_t w : windows)
            r.asks.push_back(ask(batch, w, false));
        return r;
    }

    /// Takes the answers to `askAll` and keeps the windows read.
    std::optional<AccessError> keep(Batch& batch, const Reads& r) {
        const auto owners = ownersOf(batch, r.owners);
        if (!owners)
            return owners.error();
        for (const Asks& asks : r.asks) {
            // Kept in root coordinates, so a change of the primary monitor needs no new read.
            auto window = interpret(batch, asks, Point{0, 0}, &*owners);
            if (!window && window.error().kind == AccessError::Kind::cannotComplete)
                return window.error();
            if (window)
                reads[asks.id] = *window;
        }
        return std::nullopt;
    }

    /// Reads what is not kept of the top-levels: their clients, and the others when they turn out to be
    /// mapped override-redirect windows, which are no clients but are drawn all the same.
    std::optional<AccessError> readMissing(const std::vector<xcb_window_t>& toplevels,
                                           const std::map<xcb_window_t, xcb_window_t>& frameOf,
                                           Clock::time_point deadline) {
        Batch batch(c, deadline);
        std::vector<std::pair<xcb_window_t, unsigned int>> attributeAsks;
        for (xcb_window_t toplevel : toplevels)
            if (!frameOf.contains(toplevel) && !drawn.contains(toplevel))
                attributeAsks.emplace_back(toplevel,
                                           batch.add(xcb_get_window_attributes(c, toplevel).sequence));
        std::vector<xcb_window_t> clients;
        for (xcb_window_t toplevel : toplevels)
            if (const auto it = frameOf.find(toplevel); it != frameOf.end() && !reads.contains(it->second))
                clients.push_back(it->second);
        const Reads clientReads = askAll(batch, clients);
        for (const auto& [toplevel, sequence] : attributeAsks) {
            const auto got = batch.take<xcb_get_window_attributes_reply_t>(sequence);
            if (got.late)
                return timedOut();
            if (got.reply)
                drawn[toplevel] =
                    got.reply->override_redirect && got.reply->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        std::vector<xcb_window_t> others;
        for (xcb_window_t toplevel : toplevels)
            if (const auto it = drawn.find(toplevel);
                !frameOf.contains(toplevel) && it != drawn.end() && it->second && !reads.contains(toplevel))
                others.push_back(toplevel);
        const Reads otherReads = askAll(batch, others);
        for (const Reads* step : {&clientReads, &otherReads})
            if (auto error = keep(batch, *step))
                return error;
        return std::nullopt;
    }

    // A reparenting window manager puts each client inside a frame: walk up to the root's child. Maps each
    // top-level window to its client.
    AccessResult<std::map<xcb_window_t, xcb_window_t>> framesOf(const std::vector<xcb_window_t>& toplevels,
                                                                const std::vector<uint32_t>& managed,
                                                                Clock::time_point deadline) {
        std::map<xcb_window_t, xcb_window_t> frameOf;               // top-level → client
        std::vector<std::pair<xcb_window_t, xcb_window_t>> walking; // client → current ancestor
        const std::set<xcb_window_t> top(toplevels.begin(), toplevels.end());
        for (uint32_t client : managed) {
            if (top.contains(client)) {
                frameOf[client] = client;
            } else if (const auto known = frames.find(client);
                       known != frames.end() && top.contains(known->second)) {
                frameOf[known->second] = client;
            } else {
                watch(client); // a later reparent is then reported
                walking.emplace_back(client, client);
            }
        }
        for (int level = 0; level < 8 && !walking.empty(); ++level) {
            Batch step(c, deadline);
            std::vector<unsigned int> asks;
            for (const auto& [client, at] : walking)
                asks.push_back(step.add(xcb_query_tree(c, at).sequence));
            std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
            for (std::size_t i = 0; i < walking.size(); ++i) {
                const auto got = step.take<xcb_query_tree_reply_t>(asks[i]);
                if (got.late)
                    return timedOut();
                if (!got.reply)
                    continue; // gone meanwhile
                const auto [client, at] = walking[i];
                const xcb_window_t parent = got.reply->parent;
                if (parent == root) {
                    frameOf[at] = client;
                    unframe(client);
                    frames[client] = at;
                    clientIn[at] = client;
                } else if (parent != XCB_WINDOW_NONE) {
                    next.emplace_back(client, parent);
                }
            }
            walking = std::move(next);
        }
        return frameOf;
    }

    // The frame is read again only after the server reported a change: the window and its frame are
    // watched, so the move cannot land unreported.
    std::optional<AccessError> settle(uint32_t id, Point origin, Rect before, Rect wanted, std::uint64_t seen,
                                      Clock::time_point deadline, std::unique_lock<std::mutex>& lock) {
        Rect last = before;
        for (;;) {
            if (!awaitReport(seen, deadline, lock))
                break;
            seen = reports;
            const auto now = read(id, origin, deadline);
            if (!now && now.error().kind == AccessError::Kind::invalidElement)
                return now.error();
            if (now) {
                last = now->frame;
                if (last == wanted)
                    return std::nullopt;
            }
        }
        // The window manager may have adjusted the request; a change shows that it took it.
        if (last != before)
            return std::nullopt;
        return timedOut();
    }

    // Reads one window with every request in flight at once.
    AccessResult<X11Window> read(xcb_window_t id, Point origin, Clock::time_point deadline) {
        Batch batch(c, deadline);
        return interpret(batch, ask(batch, id), origin);
    }

    /// `owners` are those a listing asked for; without them the window's own request answers.
    AccessResult<X11Window> interpret(Batch& batch, const Asks& asks, Point origin,
                                      const Owners* owners = nullptr) const {
        const xcb_window_t id = asks.id;
        Owners own;
        if (!owners) {
            auto got = ownersOf(batch, asks.owner);
            if (!got)
                return got.error();
            own = std::move(*got);
            owners = &own;
        }
        const auto g = batch.take<xcb_get_geometry_reply_t>(asks.geometry);
        const auto p = batch.take<xcb_translate_coordinates_reply_t>(asks.place);
        const auto a = batch.take<xcb_get_window_attributes_reply_t>(asks.attributes);
        const auto pidReply = batch.take<xcb_get_property_reply_t>(asks.pid);
        const auto extentsReply = batch.take<xcb_get_property_reply_t>(asks.extents);
        const auto typesReply = batch.take<xcb_get_property_reply_t>(asks.types);
        const auto statesReply = batch.take<xcb_get_property_reply_t>(asks.states);
        const auto alphaReply = batch.take<xcb_get_property_reply_t>(asks.alpha);
        const auto netNameReply = batch.take<xcb_get_property_reply_t>(asks.netName);
        const auto nameReply = batch.take<xcb_get_property_reply_t>(asks.name);
        const auto classReply = batch.take<xcb_get_property_reply_t>(asks.wmClass);
        const auto transientReply = batch.take<xcb_get_property_reply_t>(asks.transient);
        const auto hintsReply = batch.take<xcb_get_property_reply_t>(asks.hints);
        const auto stateReply = batch.take<xcb_get_property_reply_t>(asks.state);

        for (bool late : {g.late, p.late, a.late, pidReply.late, extentsReply.late, typesReply.late,
                          statesReply.late, alphaReply.late, netNameReply.late, nameReply.late,
                          classReply.late, transientReply.late, hintsReply.late, stateReply.late})
            if (late)
                return timedOut();
        if (!g.reply || !p.reply || !a.reply)
            return fail(AccessError::Kind::invalidElement, "The window no longer exists.");

        X11Window w;
        w.id = id;
        // Any client can write _NET_WM_PID, and older ones write none: the server's word wins.
        if (*owners) {
            if (const auto it = (*owners)->find(id & ~idMask); it != (*owners)->end())
                w.pid = it->second;
        } else if (const auto values = cardinals(pidReply.reply.get()); !values.empty()) {
            w.pid = static_cast<int32_t>(values[0]);
        }
        uint32_t left = 0, right = 0, top = 0, bottom = 0;
        // Any client may set its own extents; values no screen could hold are ignored.
        if (const auto values = cardinals(extentsReply.reply.get());
            values.size() >= 4 && std::max({values[0], values[1], values[2], values[3]}) <= 0xFFFF) {
            left = values[0];
            right = values[1];
            top = values[2];
            bottom = values[3];
        }
        // translate_coordinates gives the interior origin; the border and the decoration lie outside it.
        const double border = g.reply->border_width;
        w.frame =
            Rect{p.reply->dst_x - border - left - origin.x, p.reply->dst_y - border - top - origin.y,
                 g.reply->width + 2 * border + left + right, g.reply->height + 2 * border + top + bottom};
        w.viewable = a.reply->map_state == XCB_MAP_STATE_VIEWABLE;
        w.managed = !a.reply->override_redirect;
        if (const auto values = cardinals(stateReply.reply.get()); values.empty() || values[0] == 0)
            w.managed = false; // the window manager sets WM_STATE on every window it manages

        readKind(w, transientReply.reply.get(), typesReply.reply.get(), statesReply.reply.get());
        readLabels(w, alphaReply.reply.get(), netNameReply.reply.get(), nameReply.reply.get(),
                   classReply.reply.get(), hintsReply.reply.get());
        return w;
    }

    // The window's type and its _NET_WM_STATE flags.
    void readKind(X11Window& w, const xcb_get_property_reply_t* transient,
                  const xcb_get_property_reply_t* types, const xcb_get_property_reply_t* states) const {
        const bool isTransient = !cardinals(transient).empty();
        w.type = isTransient ? X11Window::Type::dialog : X11Window::Type::normal;
        const std::map<xcb_atom_t, X11Window::Type> typeOf = {
            {ewmh._NET_WM_WINDOW_TYPE_NORMAL, X11Window::Type::normal},
            {ewmh._NET_WM_WINDOW_TYPE_DIALOG, X11Window::Type::dialog},
            {ewmh._NET_WM_WINDOW_TYPE_UTILITY, X11Window::Type::utility},
            {ewmh._NET_WM_WINDOW_TYPE_TOOLBAR, X11Window::Type::toolbar},
            {ewmh._NET_WM_WINDOW_TYPE_MENU, X11Window::Type::menu},
            {ewmh._NET_WM_WINDOW_TYPE_SPLASH, X11Window::Type::splash},
            {ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, X11Window::Type::popup},
            {ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, X11Window::Type::popup},
            {ewmh._NET_WM_WINDOW_TYPE_TOOLTIP, X11Window::Type::popup},
            {ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, X11Window::Type::popup},
            {ewmh._NET_WM_WINDOW_TYPE_COMBO, X11Window::Type::popup},
            {ewmh._NET_WM_WINDOW_TYPE_DND, X11Window::Type::popup},
            {ewmh._NET_WM_WINDOW_TYPE_DOCK, X11Window::Type::dock},
            {ewmh._NET_WM_WINDOW_TYPE_DESKTOP, X11Window::Type::desktop},
        };
        // The first type this code knows wins; the list is in order of preference.
        for (uint32_t atom : cardinals(types))
            if (const auto it = typeOf.find(atom); it != typeOf.end()) {
                w.type = it->second;
                break;
            }
        for (uint32_t atom : cardinals(states)) {
            w.hidden |= atom == ewmh._NET_WM_STATE_HIDDEN;
            w.fullScreen |= atom == ewmh._NET_WM_STATE_FULLSCREEN;
            w.modal |= atom == ewmh._NET_WM_STATE_MODAL;
            w.above |= atom == ewmh._NET_WM_STATE_ABOVE;
            w.skipTaskbar |= atom == ewmh._NET_WM_STATE_SKIP_TASKBAR;
        }
    }

    // Opacity, title, class and whether the size is fixed.
    void readLabels(X11Window& w, const xcb_get_property_reply_t* alpha,
                    const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* name,
                    const xcb_get_property_reply_t* wmClass, xcb_get_property_reply_t* hints) const {
        if (const auto values = cardinals(alpha); !values.empty())
            w.alpha = static_cast<double>(values[0]) / 0xffffffffu;
        // A _NET_WM_NAME of another type (as some tools write it) is no title: WM_NAME has it then.
        if (auto utf8 = text(netName, ewmh.UTF8_STRING))
            w.title = title(*utf8, X11Text::Encoding::utf8, netName);
        else if (auto plain = text(name))
            w.title = title(
                *plain, name->type == ewmh.UTF8_STRING ? X11Text::Encoding::utf8 : X11Text::Encoding::latin1,
                name);
        // WM_CLASS is "instance\0class\0"; parsed here because the value need not end in a NUL.
        if (const auto names = text(wmClass)) {
            const std::size_t split = names->find('\0');
            if (split != std::string::npos) {
                const std::size_t end = names->find('\0', split + 1);
                w.className = names->substr(split + 1, end == std::string::npos ? end : end - split - 1);
            }
        }
        if (hints) {
            xcb_size_hints_t size{};
            if (xcb_icccm_get_wm_size_hints_from_reply(&size, hints)) {
                const uint32_t both = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
                w.fixedSize = (size.flags & both) == both && size.min_width == size.max_width &&
                              size.min_height == size.max_height;
            }
        }
    }
};

X11Connection::X11Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11Connection::~X11Connection() = default;

std::unique_ptr<X11Connection> X11Connection::open(const std::string& display) {
    auto state = std::make_unique<State>();
    int screenNumber = 0;
    state->c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (!state->c || xcb_connection_has_error(state->c))
        return nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(state->c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    state->root = screens.data->root;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(state->c, &state->ewmh);
    if (!xcb_ewmh_init_atoms_replies(&state->ewmh, cookies, nullptr)) {
        // A failed init has already wiped the connection's atoms; the state must not wipe them again.
        state->ewmh = {};
        return nullptr;
    }
    // Created, mapped, moved and destroyed top-levels are reported, so kept reads of them can be dropped.
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(state->c, state->root, XCB_CW_EVENT_MASK, &rootMask);
    state->wmState = state->intern("WM_STATE");
    state->opacity = state->intern("_NET_WM_WINDOW_OPACITY");
    state->idMask = xcb_get_setup(state->c)->resource_id_mask;
    if (const xcb_query_extension_reply_t* res = xcb_get_extension_data(state->c, &xcb_res_id);
        res && res->present) {
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(state->c, xcb_res_query_version(state->c, 1, 2), nullptr));
        state->clientIds = version && (version->server_major > 1 ||
                                       (version->server_major == 1 && version->server_minor >= 2));
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(state->c, &xcb_randr_id);
    if (extension && extension->present) {
        Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(state->c, xcb_randr_query_version(state->c, 1, 5), nullptr));
        state->randr = version && (version->major_version > 1 ||
                                   (version->major_version == 1 && version->minor_version >= 5));
    }
    return std::unique_ptr<X11Connection>(new X11Connection(std::move(state)));
}

X11Connection::Deadline X11Connection::after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

AccessResult<Point> X11Connection::origin(Deadline deadline) const {
    const std::lock_guard lock(state_->io);
    return state_->origin(deadline);
}

AccessResult<std::vector<X11Window>> X11Connection::stack(Deadline deadline) const {
    const std::lock_guard lock(state_->io);
    State& s = *state_;
    if (s.holding() && s.heldStack)
        return *s.heldStack;
    xcb_connection_t* c = s.c;
    // Every step sends all its requests before it reads a reply: one round trip a step, whatever the
    // number of windows. Replies are taken in the order they were asked for: xcb finds each one by walking
    // its queue from the oldest, so any other order would walk past thousands of replies each time.
    Batch start(c, deadline);
    const unsigned int tree = start.add(xcb_query_tree(c, s.root).sequence);
    const unsigned int clients =
        start.add(s.property(s.root, s.ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 1 << 16));
    const unsigned int monitors = s.askOrigin(start);
    // A hold answers the active window from this same round trip.
    const unsigned int active =
        s.holding() ? start.add(s.property(s.root, s.ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW)) : 0;
    const auto treeReply = start.take<xcb_query_tree_reply_t>(tree);
    const auto clientReply = start.take<xcb_get_property_reply_t>(clients);
    const auto origin = s.originOf(start, monitors);
    if (!origin)
        return origin.error();
    const auto activeReply =
        active ? start.take<xcb_get_property_reply_t>(active) : Awaited<xcb_get_property_reply_t>{};
    if (treeReply.late || clientReply.late || activeReply.late)
        return timedOut();
    if (!treeReply.reply)
        return fail(AccessError::Kind::failure, "The X server gave no window tree.");
    // Every change the server made before answering is reported ahead of its answer, so what is kept
    // is now as current as the tree.
    s.absorbEvents();
    const auto* children = xcb_query_tree_children(treeReply.reply.get());
    const std::vector<xcb_window_t> toplevels(
        children, children + xcb_query_tree_children_length(treeReply.reply.get()));
    const std::vector<uint32_t> managed = cardinals(clientReply.reply.get());

    auto frames = s.framesOf(toplevels, managed, deadline);
    if (!frames)
        return frames.error();
    const std::map<xcb_window_t, xcb_window_t>& frameOf = *frames;

    if (auto error = s.readMissing(toplevels, frameOf, deadline))
        return *error;

    std::vector<X11Window> result;
    for (std::size_t i = toplevels.size(); i-- > 0;) { // the tree lists bottom to top
        const xcb_window_t toplevel = toplevels[i];
        const auto client = frameOf.find(toplevel);
        const bool isClient = client != frameOf.end();
        if (!isClient && !s.drawn[toplevel])
            continue;
        const auto kept = s.reads.find(isClient ? client->second : toplevel);
        if (kept == s.reads.end())
            continue; // gone meanwhile
        if (!isClient && !kept->second.pid)
            continue; // only override-redirect windows with an owner are listed
        X11Window w = kept->second;
        w.managed = isClient;
        w.frame.x -= origin->x;
        w.frame.y -= origin->y;
        result.push_back(std::move(w));
    }
    if (active) {
        const auto values = cardinals(activeReply.reply.get());
        s.heldActive = values.empty() || values[0] == XCB_WINDOW_NONE ? std::optional<uint32_t>()
                                                                      : std::optional<uint32_t>(values[0]);
        s.heldOrigin = *origin;
        s.heldStack = result;
    }
    return result;
}

std::shared_ptr<void> X11Connection::hold() const {
    const std::lock_guard lock(state_->io);
    State& s = *state_;
    if (s.holds > 0 && s.holder != std::this_thread::get_id())
        return nullptr; // another thread's scan: this one reads afresh
    s.holder = std::this_thread::get_id();
    ++s.holds;
    return std::shared_ptr<void>(&s, [](void* held) {
        State* state = static_cast<State*>(held);
        const std::lock_guard lock(state->io);
        if (--state->holds > 0)
            return;
        state->holder = {};
        state->heldStack.reset();
        state->heldOrigin.reset();
        state->heldActive.reset();
    });
}

AccessResult<X11Window> X11Connection::window(uint32_t id, Deadline deadline) const {
    const std::lock_guard lock(state_->io);
    state_->absorbEvents(); // reports must not pile up between listings
    // Held, a kept read is as current as the listing: no report of its window has come since.
    if (state_->holding() && state_->heldOrigin)
        if (const auto kept = state_->reads.find(id); kept != state_->reads.end()) {
            X11Window w = kept->second;
            w.frame.x -= state_->heldOrigin->x;
            w.frame.y -= state_->heldOrigin->y;
            return w;
        }
    Batch batch(state_->c, deadline);
    const unsigned int monitors = state_->askOrigin(batch);
    const State::Asks asks = state_->ask(batch, id);
    const auto origin = state_->originOf(batch, monitors);
    if (!origin)
        return origin.error();
    return state_->interpret(batch, asks, *origin);
}

AccessResult<std::vector<std::optional<IconImage>>>
X11Connection::icons(const std::vector<std::vector<uint32_t>>& groups, int edge, Deadline deadline) const {
    const std::lock_guard lock(state_->io);
    const State& s = *state_;
    xcb_connection_t* c = s.c;
    std::vector<std::optional<IconImage>> found(groups.size());
    // First only the lengths, for every window at once: most windows have no icon, and the pixels of
    // the others are fetched for one window an application.
    std::vector<std::vector<uint32_t>> lengths(groups.size());
    {
        Batch batch(c, deadline);
        std::vector<std::vector<unsigned int>> asks(groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (uint32_t w : groups[g])
                asks[g].push_back(batch.add(
                    xcb_get_property(c, 0, w, s.ewmh._NET_WM_ICON, XCB_ATOM_CARDINAL, 0, 0).sequence));
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (unsigned int ask : asks[g]) {
                const auto got = batch.take<xcb_get_property_reply_t>(ask);
                if (got.late)
                    return timedOut();
                const bool usable =
                    got.reply && got.reply->type == XCB_ATOM_CARDINAL && got.reply->format == 32;
                lengths[g].push_back(usable ? got.reply->bytes_after / 4 : 0);
            }
    }
    // Then the pixels of the first window with an icon; a malformed icon hands over to the next window.
    std::vector<std::size_t> next(groups.size(), 0);
    for (int round = 0; round < 3; ++round) {
        Batch batch(c, deadline);
        std::vector<std::pair<std::size_t, unsigned int>> asks;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (found[g])
                continue;
            while (next[g] < groups[g].size() && lengths[g][next[g]] == 0)
                ++next[g];
            if (next[g] == groups[g].size())
                continue;
            const uint32_t length = std::min(lengths[g][next[g]], NetWmIcon::readLimit);
            asks.emplace_back(g, batch.add(xcb_get_property(c, 0, groups[g][next[g]], s.ewmh._NET_WM_ICON,
                                                            XCB_ATOM_CARDINAL, 0, length)
                                               .sequence));
            ++next[g];
        }
        if (asks.empty())
            break;
        for (const auto& [g, ask] : asks) {
            const auto got = batch.take<xcb_get_property_reply_t>(ask);
            if (got.late)
                return timedOut();
            if (!got.reply || got.reply->type != XCB_ATOM_CARDINAL || got.reply->format != 32)
                continue; // gone or changed since its length was read
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(got.reply.get()));
            const std::span<const uint32_t> values(
                data, static_cast<std::size_t>(xcb_get_property_value_length(got.reply.get())) / 4);
            found[g] = NetWmIcon::choose(values, got.reply->bytes_after == 0, edge);
        }
    }
    return found;
}

AccessResult<bool> X11Connection::clickThrough(uint32_t id, Deadline deadline) const {
    xcb_connection_t* c = state_->c;
    // Without the shape extension no window can have an empty input shape.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    const unsigned int attributes = xcb_get_window_attributes(c, id).sequence;
    const unsigned int input = xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT).sequence;
    const auto a = await<xcb_get_window_attributes_reply_t>(c, attributes, deadline);
    const auto r = await<xcb_shape_get_rectangles_reply_t>(c, input, deadline);
    if (a.late || r.late)
        return timedOut();
    if (!a.reply || !r.reply)
        return fail(AccessError::Kind::invalidElement, "The window no longer exists.");
    // The window manager's frame would catch clicks on a managed window whatever its own shape.
    return a.reply->override_redirect != 0 && r.reply->rectangles_len == 0;
}

std::optional<AccessError> X11Connection::place(uint32_t id, std::optional<Point> position,
                                                std::optional<Size> size, Deadline deadline) {
    State& s = *state_;
    xcb_connection_t* c = s.c;
    std::unique_lock lock(s.io);
    s.absorbEvents();
    // The frame, the client's interior and where it sits, in one round trip.
    Batch batch(c, deadline);
    const unsigned int monitors = s.askOrigin(batch);
    const State::Asks asks = s.ask(batch, id);
    const unsigned int geometry = batch.add(xcb_get_geometry(c, id).sequence);
    const unsigned int place = batch.add(xcb_translate_coordinates(c, id, s.root, 0, 0).sequence);
    const auto origin = s.originOf(batch, monitors);
    if (!origin)
        return origin.error();
    const auto before = s.interpret(batch, asks, *origin);
    if (!before)
        return before.error();
    const auto g = batch.take<xcb_get_geometry_reply_t>(geometry);
    const auto p = batch.take<xcb_translate_coordinates_reply_t>(place);
    if (g.late || p.late)
        return timedOut();
    if (!g.reply || !p.reply)
        return fail(AccessError::Kind::invalidElement, "The window no longer exists.");
    const double insetLeft = p.reply->dst_x - origin->x - before->frame.x;
    const double insetTop = p.reply->dst_y - origin->y - before->frame.y;
    const double extraWidth = before->frame.width - g.reply->width;
    const double extraHeight = before->frame.height - g.reply->height;

    Rect wanted = before->frame;
    uint32_t flags = 0;
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    // X11 coordinates are 16-bit; anything beyond is refused before it is converted.
    const auto fits = [](double v) { return std::isfinite(v) && v >= -32768 && v <= 32767; };
    if (position) {
        if (!fits(position->x + origin->x + insetLeft) || !fits(position->y + origin->y + insetTop))
            return fail(AccessError::Kind::illegalArgument, "The position is outside the screen's range.");
        x = static_cast<int32_t>(std::floor(position->x + origin->x + insetLeft));
        y = static_cast<int32_t>(std::floor(position->y + origin->y + insetTop));
        wanted.x = x - origin->x - insetLeft;
        wanted.y = y - origin->y - insetTop;
        flags |= (1u << 8) | (1u << 9);
    }
    if (size) {
        if (!(size->width > extraWidth) || !(size->height > extraHeight))
            return fail(AccessError::Kind::illegalArgument, "The size leaves no room for the window.");
        if (!(size->width - extraWidth <= 65535) || !(size->height - extraHeight <= 65535))
            return fail(AccessError::Kind::illegalArgument, "The size is outside the screen's range.");
        width = static_cast<uint32_t>(std::floor(size->width - extraWidth));
        height = static_cast<uint32_t>(std::floor(size->height - extraHeight));
        wanted.width = width + extraWidth;
        wanted.height = height + extraHeight;
        flags |= (1u << 10) | (1u << 11);
    }
    if (!flags || wanted == before->frame)
        return std::nullopt;
    // Static gravity: x and y place the client's interior, so the decoration's size is ours to add.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = s.ewmh._NET_MOVERESIZE_WINDOW;
    message.data.data32[0] = XCB_GRAVITY_STATIC | flags | (2u << 12); // source: a tool, not the client
    message.data.data32[1] = static_cast<uint32_t>(x);
    message.data.data32[2] = static_cast<uint32_t>(y);
    message.data.data32[3] = width;
    message.data.data32[4] = height;
    // Reports already absorbed belong to the frame as read above.
    std::uint64_t seen = s.reports;
    xcb_send_event(c, 0, s.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    return s.settle(id, *origin, before->frame, wanted, seen, deadline, lock);
}

AccessResult<Point> X11Connection::pointer(Deadline deadline) const {
    const std::lock_guard lock(state_->io);
    const auto origin = state_->origin(deadline);
    if (!origin)
        return origin.error();
    const auto got = await<xcb_query_pointer_reply_t>(
        state_->c, xcb_query_pointer(state_->c, state_->root).sequence, deadline);
    if (got.late)
        return timedOut();
    if (!got.reply)
        return fail(AccessError::Kind::failure, "The X server gave no pointer position.");
    return Point{got.reply->root_x - origin->x, got.reply->root_y - origin->y};
}

AccessResult<std::optional<uint32_t>> X11Connection::activeWindow(Deadline deadline) const {
    const std::lock_guard lock(state_->io);
    if (state_->holding() && state_->heldActive)
        return *state_->heldActive;
    state_->absorbEvents();
    const State& s = *state_;
    const auto got = await<xcb_get_property_reply_t>(
        state_->c, s.property(s.root, s.ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW), deadline);
    if (got.late)
        return timedOut();
    const auto values = cardinals(got.reply.get());
    if (values.empty() || values[0] == XCB_WINDOW_NONE)
        return std::optional<uint32_t>();
    return std::optional<uint32_t>(values[0]);
}

uint32_t X11Connection::sent() const {
    const std::lock_guard lock(state_->io);
    // xcb numbers requests in order: a request's own number counts those before it.
    const unsigned int sequence = xcb_get_input_focus(state_->c).sequence;
    xcb_discard_reply(state_->c, sequence);
    return sequence - 1;
}

void X11Connection::watchActiveWindow() {
    const std::lock_guard lock(state_->io);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(state_->c, state_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(state_->c);
}

int X11Connection::descriptor() const {
    return xcb_get_file_descriptor(state_->c);
}

bool X11Connection::activeWindowChanged() {
    const std::lock_guard lock(state_->io);
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(state_->c)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            changed |= property->atom == state_->ewmh._NET_ACTIVE_WINDOW;
        }
        std::free(event);
    }
    return changed;
}

} // namespace lumaro
