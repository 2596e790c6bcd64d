// Loading the web module on the first web view and asking it for views.
#include "Preview/WebViews.h"

#include "Qt/WebEngineSetup.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace lumaro {

namespace {

constexpr const char* moduleName = "libLumaroWeb.so";
constexpr const char* entryName = "lumaroOpenLocalSite";
using Open = QWidget* (*)(const QUrl&, QWidget*);

/// The module where the bundle keeps it: Contents/Frameworks beside Contents/MacOS.
std::string modulePath() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (program.parent_path().parent_path() / "Frameworks" / moduleName).string();
}

/// The module's entry; the dynamic loader keeps what is loaded, so nothing of it is stored here.
Open entry() {
    // Already there: loaded by an earlier view, or linked in (the tests link it).
    if (void* handle = dlopen(moduleName, RTLD_NOW | RTLD_NOLOAD)) {
        auto* open = reinterpret_cast<Open>(dlsym(handle, entryName));
        dlclose(handle);
        return open;
    }
    WebEngineSetup::beforeFirstView();
    const std::string path = modulePath();
    // This reference is never given back: the module stays for the life of the process.
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<Open>(dlsym(handle, entryName)) : nullptr;
}

} // namespace

QWidget* WebViews::open(const QUrl& url, QWidget* parent) {
    const Open open = entry();
    return open ? open(url, parent) : nullptr;
}

} // namespace lumaro
