// Finds a window adapter in the bundle, runs it under its time limit and reads the bounds it printed.
#include "Native/ScriptAdapter.h"

#include "AdapterOutput.h"

#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumaro {

std::optional<std::filesystem::path> ScriptAdapter::find(const std::filesystem::path& resources,
                                                         const std::string& name) {
    std::error_code error;
    const auto folder = std::filesystem::canonical(resources / "NativeScripts", error);
    if (error || folder.parent_path() != std::filesystem::canonical(resources, error) || error)
        return std::nullopt;
    const auto path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return std::nullopt;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (info.st_mode & S_IXUSR) == 0)
        return std::nullopt;
    return path;
}

std::optional<Rect> ScriptAdapter::run(const ProcessRunner& runner, const std::filesystem::path& adapter,
                                       std::vector<std::string> arguments, std::string input,
                                       std::chrono::milliseconds limit, std::stop_token stop) {
    ProcessRequest request;
    request.executable = adapter;
    request.arguments = std::move(arguments);
    request.workingDirectory = adapter.parent_path();
    // What a desktop program needs to reach the user's session; nothing else of ours leaks to it.
    for (const char* name : {"HOME", "PATH", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                             "DBUS_SESSION_BUS_ADDRESS", "LANG", "LC_ALL"})
        if (const char* value = std::getenv(name))
            request.environment[name] = value;
    request.timeout = limit;
    request.grace = grace;
    request.outputLimit = outputLimit;
    request.input = std::move(input);
    request.discardErrors = true;
    request.stop = std::move(stop);
    const ProcessResult result = runner.run(request);
    // Output cut at the limit could end inside a number.
    if (!result.succeeded() || result.truncated)
        return std::nullopt;
    return AdapterOutput::bounds(result.output);
}

} // namespace lumaro
