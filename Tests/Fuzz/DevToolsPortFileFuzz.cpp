// Fuzz target: the whole text of a browser's DevTools port file.
#include "BrowserStart.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)lumaro::BrowserStart::endpoint(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
