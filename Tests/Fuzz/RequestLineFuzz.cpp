// Fuzz target: one agent request line through decoding, the limits and the table check.
#include "AgentRequest.h"
#include "TableInput.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto request = lumaro::AgentRequest::decode(text)) {
        (void)request->valid();
        (void)lumaro::AgentRequest::decode(request->encode());
    }
    (void)lumaro::TableInput::accepts(text);
    (void)lumaro::AgentRequest::localSite(text);
    return 0;
}
