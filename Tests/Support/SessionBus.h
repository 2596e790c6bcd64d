// A D-Bus session bus of a test's own, for the accessibility bus that starts from it on first use.
#pragma once

#include "Support/AppProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace lumaro::test {

/// A session bus of the test's own; the accessibility bus is started from it on first use.
class SessionBus {
public:
    explicit SessionBus(const std::filesystem::path& folder)
        : output_(folder / "bus-address"),
          daemon_("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"}, {},
                  "/dev/null", output_.string()) {
        // The daemon prints its address once it listens.
        for (int i = 0; i < 250 && address_.empty(); ++i) {
            std::ifstream in(output_);
            std::string line;
            if (std::getline(in, line) && in.good())
                address_ = line;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~SessionBus() {
        daemon_.signal(SIGTERM);
        daemon_.wait(std::chrono::seconds(5));
    }

    const std::string& address() const { return address_; }

private:
    std::filesystem::path output_;
    AppProcess daemon_;
    std::string address_;
};

} // namespace lumaro::test
