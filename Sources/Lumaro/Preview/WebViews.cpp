// Loading the web module on the first web view and asking it for views.
#include "Preview/WebViews.h"

#include "Qt/WebEngineSetup.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace lumaro {

namespace {

constexpr const char* moduleName = "libLumaroWeb.so";
/// The allocator's heaps once the web engine runs.
constexpr int heaps = 2;
using OpenSite = QWidget* (*)(const QUrl&, QWidget*);
using OpenProbe = Probe* (*)(const Rect&, bool, const DisplaySource&, const WindowServer*);

/// The module where the bundle keeps it: Contents/Frameworks beside Contents/MacOS.
std::string modulePath() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (program.parent_path().parent_path() / "Frameworks" / moduleName).string();
}

/// One of the module's entries; the dynamic loader keeps what is loaded, so nothing of it is stored here.
void* entry(const char* name) {
    // Already there: loaded by an earlier view, or linked in (the tests link it).
    if (void* handle = dlopen(moduleName, RTLD_NOW | RTLD_NOLOAD)) {
        void* found = dlsym(handle, name);
        dlclose(handle);
        return found;
    }
    // The engine's dozens of threads would each take a heap of their own, and every preview would leave
    // free pages spread over all of them; two heaps keep what previews free where it can be given back.
    mallopt(M_ARENA_MAX, heaps);
    WebEngineSetup::beforeFirstView();
    const std::string path = modulePath();
    // This reference is never given back: the module stays for the life of the process.
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, name) : nullptr;
}

} // namespace

QWidget* WebViews::open(const QUrl& url, QWidget* parent) {
    const auto open = reinterpret_cast<OpenSite>(entry("lumaroOpenLocalSite"));
    return open ? open(url, parent) : nullptr;
}

Probe* WebViews::probe(const Rect& rect, bool german, const DisplaySource& displays,
                       const WindowServer* server) {
    const auto open = reinterpret_cast<OpenProbe>(entry("lumaroOpenProbePanel"));
    return open ? open(rect, german, displays, server) : nullptr;
}

} // namespace lumaro
