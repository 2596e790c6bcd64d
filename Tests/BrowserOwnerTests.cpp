// Lease keys of staged browsers: equal only when agent, session and peer all agree.
#include "BrowserOwner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unordered_set>

namespace {

using lumaro::AgentRequest;
using lumaro::BrowserOwner;
using lumaro::Uuid;

// Checks that two owners are equal, and take one place in a hash set, only if agent, session and
// peer agree. Each differing case changes one field of the base value, so a field missing from the
// comparison fails under its own name.
const Uuid first = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
const Uuid second = *Uuid::parse("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const BrowserOwner base{AgentRequest::Agent::claude, first, 4242};

struct Case {
    const char* name;
    BrowserOwner other;
    bool same;
};

// GoogleTest finds this by argument lookup and prints the case name in failures.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Key : public testing::TestWithParam<Case> {};

TEST_P(Key, NeedsAllThreeFields) {
    const auto& c = GetParam();
    EXPECT_EQ(base == c.other, c.same);
    // One element also requires equal owners to have equal hashes.
    const std::unordered_set<BrowserOwner> leases{base, c.other};
    EXPECT_EQ(leases.size(), c.same ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    BrowserOwner, Key,
    testing::Values(Case{"Same", {AgentRequest::Agent::claude, first, 4242}, true},
                    Case{"OtherPeer", {AgentRequest::Agent::claude, first, 4243}, false},
                    Case{"OtherSession", {AgentRequest::Agent::claude, second, 4242}, false},
                    Case{"OtherAgent", {AgentRequest::Agent::codex, first, 4242}, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
