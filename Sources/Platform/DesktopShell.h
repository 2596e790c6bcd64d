// The desktop's shell services the access window uses: system settings, the clipboard, the file manager.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumaro {

/// Main thread only.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;

    /// Opens a settings pane by its address; false when it could not be opened.
    virtual bool openSettings(std::string_view address) = 0;
    /// Puts plain text on the clipboard; false when the clipboard did not take it.
    virtual bool copyText(const std::string& text) = 0;
    /// Shows a file in the desktop's file manager.
    virtual void reveal(const std::filesystem::path& file) = 0;
};

} // namespace lumaro
