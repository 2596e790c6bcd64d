// What the web engine needs before the application object exists.
#pragma once

namespace lumaro {

struct WebEngineSetup {
    /// Call before creating the QApplication. Chromium refuses to run its sandbox as root, so only then is
    /// the sandbox turned off; also shares OpenGL contexts as Qt WebEngine requires.
    static void beforeApplication();
};

} // namespace lumaro
