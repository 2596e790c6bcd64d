// Fuzz target: the text of an application's Info.plist, read for its bundle identifier.
#include "AppBundle.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)lumaro::AppBundle::identifierIn(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
