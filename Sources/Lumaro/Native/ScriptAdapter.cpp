// Finds a window adapter in the bundle, runs it under its time limit and reads the bounds it printed.
#include "Native/ScriptAdapter.h"

#include "AdapterOutput.h"

#include <cstdlib>

namespace lumaro {

std::optional<CheckedProgram> ScriptAdapter::find(const std::filesystem::path& resources,
                                                  const std::string& name) {
    return CheckedProgram::open(resources, {"NativeScripts"}, name);
}

std::optional<Rect> ScriptAdapter::run(const ProcessRunner& runner, const CheckedProgram& adapter,
                                       std::vector<std::string> arguments, std::string input,
                                       std::chrono::milliseconds limit, std::stop_token stop) {
    ProcessRequest request;
    request.executable = adapter.path();
    request.program = adapter.descriptor();
    request.arguments = std::move(arguments);
    request.workingDirectory = adapter.path().parent_path();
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
