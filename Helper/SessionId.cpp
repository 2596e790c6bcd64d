// The session identifier as the upper-case text of a random UUID.
#include "SessionId.h"

#include "Uuid.h"

namespace lumaro::mcp {

std::string newSessionId() {
    return Uuid::random().text();
}

bool isSessionId(std::string_view text) {
    const auto uuid = Uuid::parse(text);
    // Our own ids are written in upper case; the version nibble is 4 and the variant bits 10.
    return uuid && uuid->text() == text && (uuid->bytes()[6] >> 4) == 4 && (uuid->bytes()[8] >> 6) == 2;
}

} // namespace lumaro::mcp
