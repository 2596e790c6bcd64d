// The order of versioned cache folders: last path components compared numerically aware, greatest first.
#include "NewestVersionFirst.h"

#include <string>
#include <string_view>

namespace lumaro {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// -1, 0 or 1 as a is below, equal to or above b; digit runs by value, leading zeros ignored.
int numericCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            std::string_view runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA.front() == '0')
                runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0')
                runB.remove_prefix(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool newestVersionFirst(const std::filesystem::path& a, const std::filesystem::path& b) {
    // A trailing separator leaves an empty file name; the folder's own name is meant.
    const auto name = [](const std::filesystem::path& p) {
        const auto trimmed = p.has_filename() ? p : p.parent_path();
        return trimmed.filename().string();
    };
    return numericCompare(name(a), name(b)) > 0;
}

} // namespace lumaro
