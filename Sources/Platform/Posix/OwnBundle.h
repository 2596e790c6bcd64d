// The application bundle this program runs from: three folders above its executable.
#pragma once

#include <filesystem>

namespace lumaro {

struct OwnBundle {
    /// Lumaro.app for Lumaro.app/Contents/MacOS/Lumaro; empty when the executable cannot be read.
    static std::filesystem::path path();
    /// Its Contents/Resources.
    static std::filesystem::path resources();
};

} // namespace lumaro
