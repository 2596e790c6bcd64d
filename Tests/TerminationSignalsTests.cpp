// Termination signals arrive as a readable descriptor instead of ending the process.
#include "Posix/TerminationSignals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

using namespace lumaro;

namespace {

// Checks that a termination signal raised in the test process makes a descriptor readable and can
// be taken exactly once, with 0 meaning none is pending.
class Signals : public testing::TestWithParam<int> {};

TEST_P(Signals, SignalBecomesReadableAndIsTakenOnce) {
    auto signals = TerminationSignals::install();
    ASSERT_TRUE(signals);
    EXPECT_EQ(signals->take(), 0);
    ASSERT_EQ(raise(GetParam()), 0);
    pollfd fd{signals->descriptor(), POLLIN, 0};
    // The two-second limit turns a lost signal into a failure, not a hang.
    ASSERT_EQ(poll(&fd, 1, 2000), 1);
    EXPECT_EQ(signals->take(), GetParam());
    EXPECT_EQ(signals->take(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, Signals, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
