// Screen files for tests: the standard pair of screens the offscreen test programs start with, and others.
#pragma once

#include "Qt/ScreenFile.h"
#include "Support/TestSupport.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace lumaro::test {

/// A screen file in a temporary folder.
class ScreenFixture {
public:
    /// A built-in 1512 × 982 laptop panel (with a menu bar, a given uuid) and a 1920 × 1080 monitor to its
    /// right whose uuid comes from its name.
    static constexpr const char* standard = R"({"screens":[
        {"name":"eDP-1","x":0,"y":0,"width":1512,"height":982,
         "visible":{"x":0,"y":33,"width":1512,"height":949},
         "uuid":"37D8832A-2D66-02CA-B9F7-8F30A301B230","builtin":true},
        {"name":"HDMI-1","x":1512,"y":0,"width":1920,"height":1080}]})";

    explicit ScreenFixture(const std::string& text = standard) {
        std::ofstream out(path());
        out << text;
        if (!out)
            throw std::runtime_error("cannot write screen file");
    }

    std::string path() const { return (dir_ / "screens.json").string(); }

    /// The file read back; throws when it does not read.
    ScreenFile file() const {
        std::string error;
        auto file = ScreenFile::read(path(), error);
        if (!file)
            throw std::runtime_error(error);
        return *file;
    }

private:
    TempDir dir_;
};

} // namespace lumaro::test
