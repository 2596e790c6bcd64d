// A null-terminated array of C strings over copies it owns, as posix_spawn takes arguments and environment.
#pragma once

#include <string>
#include <vector>

namespace lumaro {

class CStringList {
public:
    explicit CStringList(std::vector<std::string> items);
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;

    /// One pointer an item, then a null pointer; valid as long as the list lives.
    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> items_;
    std::vector<char*> pointers_;
};

} // namespace lumaro
