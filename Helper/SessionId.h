// The connector's session identifier: a fresh random UUID in its upper-case text form.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::mcp {

/// A new random (version 4) UUID as 36 characters, 8-4-4-4-12 upper-case hexadecimal digits.
std::string newSessionId();

/// True for the canonical upper-case text of a version 4 UUID.
bool isSessionId(std::string_view text);

} // namespace lumaro::mcp
