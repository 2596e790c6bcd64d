// Builds fake app bundles (an Info.plist and an executable each) in a temporary folder.
#pragma once

#include "Support/ScriptFile.h"

#include <filesystem>
#include <string>

namespace lumaro::test {

/// The XML Info.plist text of a bundle with this identifier and executable name.
inline std::string infoPlist(const std::string& identifier, const std::string& executable,
                             const std::string& version = "1.0") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>" +
           identifier +
           "</string>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>" +
           executable +
           "</string>\n"
           "\t<key>CFBundleShortVersionString</key>\n\t<string>" +
           version + "</string>\n</dict>\n</plist>\n";
}

/// A bundle folder with Contents/Info.plist and Contents/MacOS/<executable>, runnable or not.
inline std::filesystem::path makeBundle(const std::filesystem::path& bundle, const std::string& identifier,
                                        const std::string& executable, bool runnable = true) {
    writeText(bundle / "Contents/Info.plist", infoPlist(identifier, executable));
    const auto program = bundle / "Contents/MacOS" / executable;
    if (runnable)
        writeScript(program, "exit 0\n");
    else
        writeText(program, "#!/bin/sh\n");
    return bundle;
}

} // namespace lumaro::test
