// The window adapters that open Safari and Numbers windows: where they are, how they run, what they print.
#pragma once

#include "Posix/CheckedProgram.h"
#include "ProcessRunner.h"
#include "Rect.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {

struct ScriptAdapter {
    /// The adapter `name` in the bundle's Resources/NativeScripts, opened and checked once. Nothing unless
    /// it is a regular executable file there, and it, NativeScripts and Resources (no link among them) are
    /// owned by us or root and writable by nobody else: an adapter that another user could replace is
    /// never run.
    static std::optional<CheckedProgram> find(const std::filesystem::path& resources,
                                              const std::string& name);

    /// Runs the very file that `find` checked with `arguments` and `input` on standard input (then closed)
    /// and reads the new window's bounds from its output. Nothing unless it exits with 0 within `limit` and
    /// prints exactly four usable integers. Blocks; ends the adapter's group at the limit or on a stop
    /// request.
    static std::optional<Rect> run(const ProcessRunner& runner, const CheckedProgram& adapter,
                                   std::vector<std::string> arguments, std::string input,
                                   std::chrono::milliseconds limit, std::stop_token stop);

    static constexpr std::chrono::milliseconds limit{40000};
    static constexpr std::chrono::milliseconds grace{2000};
    static constexpr std::size_t outputLimit = 64 * 1024;
};

} // namespace lumaro
