// A null-terminated array of C strings over copies it owns, as posix_spawn takes arguments and environment.
#include "Posix/CStringList.h"

namespace lumaro {

CStringList::CStringList(std::vector<std::string> items) : items_(std::move(items)) {
    pointers_.reserve(items_.size() + 1);
    for (std::string& item : items_)
        pointers_.push_back(item.data());
    pointers_.push_back(nullptr);
}

} // namespace lumaro
