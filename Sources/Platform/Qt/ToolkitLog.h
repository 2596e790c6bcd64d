// Keeps the toolkit's notices about the user's own setup out of the terminal unless the user asks for logs.
#pragma once

#include <string_view>

namespace lumaro {

struct ToolkitLog {
    ToolkitLog() = delete;

    /// Call before the application object exists. Without QT_LOGGING_RULES in the environment, Qt's notices
    /// that say nothing about Lumaro (a missing XDG_RUNTIME_DIR and the folder it falls back to, the
    /// offscreen platform's size hints) are dropped; every other message goes where it went before. Later
    /// calls change nothing.
    static void quietDefaults();
    /// Whether `message` is one of those notices.
    static bool isNoise(std::string_view message);
};

} // namespace lumaro
