// Reading the kernel release as a system version.
#include "Posix/LinuxSystemVersion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using lumaro::LinuxSystemVersion;
using lumaro::SystemVersion;

struct Case {
    const char* name;
    std::string release;
    SystemVersion expected;
};

// GoogleTest finds this overload through the namespace of Case and prints the name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Parse : public testing::TestWithParam<Case> {};

TEST_P(Parse, ReadsLeadingNumbers) {
    EXPECT_EQ(LinuxSystemVersion::parse(GetParam().release), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    LinuxSystemVersion, Parse,
    testing::Values(Case{"Debian", "6.1.0-18-amd64", {6, 1, 0}},
                    Case{"PatchLevel", "5.15.153.1-microsoft-standard-WSL2", {5, 15, 153}},
                    Case{"TwoParts", "6.8", {6, 8, 0}}, Case{"TrailingDot", "6.", {6, 0, 0}},
                    Case{"Empty", "", {0, 0, 0}}, Case{"NotNumeric", "linux", {0, 0, 0}},
                    Case{"SignIsNotADigit", "-6.1", {0, 0, 0}},
                    Case{"TooLarge", "99999999999999999999.1", {0, 0, 0}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A major version above 0 also rules out the all-zero result that unreadable text gives.
TEST(LinuxSystemVersion, RunningKernelHasAMajorVersion) {
    EXPECT_GT(LinuxSystemVersion().version().major, 0);
}

} // namespace
