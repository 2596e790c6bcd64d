// The live views of local pages, made by the web module that is loaded with the first of them.
#pragma once

class QUrl;
class QWidget;

namespace lumaro {

class DisplaySource;
class Probe;
class WindowServer;
struct Rect;

/// Qt WebEngine lives in a module of its own (libLumaroWeb.so beside the bundle's executable, in
/// Contents/Frameworks): until the first web view is asked for, the process holds no web engine, none of
/// its libraries and no GL context. Once loaded it stays: Qt WebEngine cannot be unloaded. Main thread only.
struct WebViews {
    /// A new view of `url` as a child of `parent`; nothing when the module cannot be loaded.
    static QWidget* open(const QUrl& url, QWidget* parent);
    /// The window test's probe panel (SelfTest/ProbePanel) at `rect`; nothing when the module cannot be
    /// loaded. `displays` and `server` must outlive it.
    static Probe* probe(const Rect& rect, bool german, const DisplaySource& displays,
                        const WindowServer* server);
};

} // namespace lumaro
