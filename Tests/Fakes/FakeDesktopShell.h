// A shell that records what it was asked to open, copy and reveal, and fails on demand.
#pragma once

#include "DesktopShell.h"

#include <string>
#include <vector>

namespace lumaro::test {

class FakeDesktopShell final : public DesktopShell {
public:
    bool settingsOpen = false;
    bool clipboardTakes = true;
    std::vector<std::string> settings;
    std::vector<std::string> copied;
    std::vector<std::filesystem::path> revealed;

    bool openSettings(std::string_view address) override {
        settings.emplace_back(address);
        return settingsOpen;
    }
    bool copyText(const std::string& text) override {
        if (!clipboardTakes)
            return false;
        copied.push_back(text);
        return true;
    }
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
};

} // namespace lumaro::test
