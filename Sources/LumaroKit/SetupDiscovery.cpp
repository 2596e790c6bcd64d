// Finds where each supported app is installed and which of them Lumaro may already handle.
#include "SetupDiscovery.h"

#include "ExecutableFile.h"
#include "NewestVersionFirst.h"
#include "TestApp.h"

#include <algorithm>
#include <set>

namespace lumaro {

namespace {

/// The whole name is `prefix` followed by one or more ASCII digits ("chromium-1200", not
/// "chromium-1200-beta").
bool versioned(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::filesystem::path> cacheCandidates(const std::filesystem::path& cache) {
    if (cache.empty())
        return {};
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(cache, error);
    for (; !error && listing != std::filesystem::directory_iterator(); listing.increment(error))
        entries.push_back(listing->path());
    if (error)
        return {};
    std::stable_sort(entries.begin(), entries.end(), newestVersionFirst);

    std::vector<std::filesystem::path> result;
    for (const auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (versioned(name, "chromium-")) {
            // Chrome for Testing for x86-64 Linux.
            result.push_back(entry / "chrome-linux64");
        } else if (versioned(name, "webkit-")) {
            result.push_back(entry / "Playwright.app");
        }
    }
    return result;
}

/// True when no component of the path is a symbolic link.
bool withoutLinks(const std::filesystem::path& url) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(url, error).lexically_normal();
    if (error)
        return false;
    const auto resolved = std::filesystem::weakly_canonical(absolute, error);
    return !error && resolved == absolute;
}

} // namespace

AccessSnapshot SetupDiscovery::scan(const std::vector<std::filesystem::path>& registered,
                                    const std::vector<std::string>& running, bool targeted,
                                    const std::function<bool(std::string_view)>& allowed) const {
    // Where a candidate was found does not decide its app: its bundle identifier does.
    std::vector<std::filesystem::path> candidates = cacheCandidates(playwrightCache);
    for (const auto& url : registered)
        // A folder URL may end in a separator; its name is the last real component.
        candidates.push_back(url.has_filename() ? url : url.parent_path());
    const auto developer = applications / "Xcode.app/Contents";
    candidates.push_back(developer / "Applications/DeviceHub.app");
    candidates.push_back(developer / "Developer/Applications/Simulator.app");
    candidates.push_back(applications / "Simulator.app");
    candidates.push_back(applications / "Google Chrome for Testing.app");
    candidates.push_back(home / "Applications/Google Chrome for Testing.app");

    AccessSnapshot snapshot;
    std::set<std::filesystem::path> seen;
    for (const auto& url : candidates) {
        // Bundles, and Chrome for Testing's Linux build folder, which has no bundle form.
        if (url.extension() != ".app" && url.filename() != "chrome-linux64")
            continue;
        if (!seen.insert(url).second)
            continue;
        if (!withoutLinks(url))
            continue;
        const auto bundle = bundles ? bundles->open(url) : std::nullopt;
        if (!bundle || !bundle->identifier)
            continue;
        const auto app = SetupApp::fromRawValue(*bundle->identifier);
        if (!app)
            continue;
        if (!bundle->executable || !ExecutableFile::test(*bundle->executable))
            continue;
        if (!TestApp::identify(*bundle->identifier, bundle->executable->string()))
            continue;
        if (snapshot.locations.contains(*app))
            continue;
        snapshot.locations.emplace(*app, url);
        snapshot.installed.insert(*app);
    }

    if (ExecutableFile::test(home / "Android/Sdk/emulator/emulator")) {
        snapshot.android = true;
    } else {
        snapshot.android = std::any_of(running.begin(), running.end(), [](const std::string& path) {
            return TestApp::identify(std::nullopt, path) == TestApp::android;
        });
    }

    for (SetupApp app : snapshot.installed)
        if (allowed(app.rawValue()))
            snapshot.allowed.insert(app);
    snapshot.targeted = targeted;
    return snapshot;
}

} // namespace lumaro
