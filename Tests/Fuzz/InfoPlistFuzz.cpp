// Fuzz target: the whole text of a bundle's Info.plist.
#include "Bundles/InfoPlist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto plist = lumaro::InfoPlist::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (plist)
        (void)plist->string("CFBundleIdentifier");
    return 0;
}
