// What the web engine needs before the application object exists, and before its first view.
#pragma once

namespace lumaro {

struct WebEngineSetup {
    /// Call before creating the QApplication. Chromium refuses to run its sandbox as root, so only then is
    /// the sandbox turned off.
    static void beforeApplication();
    /// Call before the web engine is loaded: the GL context that Qt WebEngine shares its drawings through,
    /// made only now so that a process without web views never loads a GL driver. Where the platform has
    /// no GL the context stays invalid and Chromium draws in software. Main thread, after the application.
    static void beforeFirstView();
};

} // namespace lumaro
