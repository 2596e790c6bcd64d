// The shell services on a Linux desktop: Qt's clipboard and the desktop's file manager.
#pragma once

#include "DesktopShell.h"

namespace lumaro {

class QtDesktopShell final : public DesktopShell {
public:
    /// Linux has no settings pane that grants window access, so opening one always fails.
    bool openSettings(std::string_view address) override;
    bool copyText(const std::string& text) override;
    /// Opens the folder holding the file; a file manager that selects a file on request is not a given.
    void reveal(const std::filesystem::path& file) override;
};

} // namespace lumaro
