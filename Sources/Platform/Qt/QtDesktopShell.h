// The shell services on a Linux desktop: its accessibility settings, Qt's clipboard and its file manager.
#pragma once

#include "DesktopShell.h"

namespace lumaro {

class QtDesktopShell final : public DesktopShell {
public:
    /// Opens the desktop's accessibility settings (GNOME, KDE Plasma, Xfce) whatever the address; false when
    /// the desktop has no settings program for them.
    bool openSettings(std::string_view address) override;
    bool copyText(const std::string& text) override;
    /// Opens the folder holding the file; a file manager that selects a file on request is not a given.
    void reveal(const std::filesystem::path& file) override;
};

} // namespace lumaro
