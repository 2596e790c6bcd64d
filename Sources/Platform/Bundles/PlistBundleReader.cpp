// Opens an app bundle folder through its Contents/Info.plist.
#include "Bundles/PlistBundleReader.h"

#include "Bundles/InfoPlist.h"
#include "Posix/PathWatch.h"
#include "Posix/PlaywrightCache.h"

namespace lumaro {

namespace {

std::optional<std::string> nonEmpty(std::optional<std::string> value) {
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<BundleInfo> PlistBundleReader::open(const std::filesystem::path& bundle) const {
    std::error_code error;
    if (!std::filesystem::is_directory(bundle, error))
        return std::nullopt;
    BundleInfo info;
    const auto plist = InfoPlist::read(bundle / "Contents/Info.plist");
    if (!plist) {
        // Chrome for Testing on Linux has no Info.plist; its place in Playwright's cache says what it is.
        // Only a regular file of its own counts, never a link to one elsewhere.
        const auto chrome = bundle.lexically_normal() / "chrome";
        if (PlaywrightCache::chromeHolding(chrome) &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(chrome, error))) {
            info.identifier = std::string(PlaywrightCache::chromeIdentifier);
            info.executable = chrome;
            info.name = "Google Chrome for Testing";
        }
        return info;
    }
    info.identifier = nonEmpty(plist->string("CFBundleIdentifier"));
    info.shortVersion = nonEmpty(plist->string("CFBundleShortVersionString"));
    info.name = nonEmpty(plist->string("CFBundleName"));
    // The executable is a file name inside Contents/MacOS; anything that could lead elsewhere is no name.
    if (const auto executable = nonEmpty(plist->string("CFBundleExecutable"));
        executable && executable->find('/') == std::string::npos && *executable != "." && *executable != "..")
        info.executable = bundle / "Contents/MacOS" / *executable;
    return info;
}

std::vector<std::string> PlistBundleReader::places(const std::filesystem::path& bundle) const {
    const auto folder = bundle.lexically_normal();
    auto folders = PathWatch::along(folder.string());
    if (!folders.empty()) {
        folders.push_back((folder / "Contents").string());
        folders.push_back((folder / "Contents/Info.plist").string());
    }
    return folders;
}

} // namespace lumaro
