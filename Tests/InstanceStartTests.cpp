// A start against the holder of the instance lock: running instances take over, ending ones are waited for.
#include "Posix/InstanceStart.h"
#include "Posix/ReopenChannel.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <thread>

using namespace lumaro;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Plays both sides of a start in one process: each table row may take the lock and open the reopen
// channel itself, then calls InstanceStart::begin on the same paths. A second thread can release
// the lock while begin is still running. Outcome, elapsed time and what reached the channel
// together show which way the start went.
TEST(InstanceStart, RunningInstancesTakeOverAndEndingOnesAreWaitedFor) {
    struct Row {
        const char* name;
        /// The other instance holds the lock and listens for reopen requests.
        bool holder;
        // A holder that does not listen stands for an instance that is ending.
        bool listening;
        /// The holder lets go of the lock after this long; zero: never.
        std::chrono::milliseconds endsAfter;
        bool reopen;
        InstanceStart::Outcome outcome;
        bool reopened;
        std::chrono::milliseconds atLeast;
    };
    using Outcome = InstanceStart::Outcome;
    // The waiting rows allow 350ms for a 400ms hold because the sleep may start before the clock
    // is read.
    const Row rows[] = {
        {"no other instance", false, false, 0ms, true, Outcome::locked, false, 0ms},
        {"a running instance shows itself", true, true, 0ms, true, Outcome::handedOver, true, 0ms},
        {"an agent's start leaves it as it is", true, true, 0ms, false, Outcome::handedOver, false, 0ms},
        {"an ending instance is waited for", true, false, 400ms, true, Outcome::locked, false, 350ms},
        {"an agent's start waits too", true, false, 400ms, false, Outcome::locked, false, 350ms},
        {"one that never ends is given up on", true, false, 0ms, true, Outcome::busy, false, 1000ms},
    };
    for (const Row& row : rows) {
        test::TempDir dir;
        const std::string lockPath = dir / "app.lock";
        const std::string reopenPath = dir / "reopen.sock";
        int error = 0;
        std::optional<InstanceLock> held;
        std::unique_ptr<ReopenChannel> channel;
        if (row.holder)
            held = InstanceLock::take(lockPath, error);
        if (row.listening)
            channel = ReopenChannel::listen(reopenPath, error);
        // Between here and the join only this thread touches `held`.
        std::thread ending([&] {
            if (row.endsAfter > 0ms) {
                std::this_thread::sleep_for(row.endsAfter);
                held.reset();
            }
        });
        const auto start = Clock::now();
        // The 1000ms limit outlasts the 400ms hold, so that lock is obtained; a lock never
        // released gives busy after the full second.
        auto begun = InstanceStart::begin(lockPath, reopenPath, row.reopen, 1000ms);
        const auto took = Clock::now() - start;
        ending.join();
        EXPECT_EQ(begun.outcome, row.outcome) << row.name;
        EXPECT_EQ(begun.lock.has_value(), row.outcome == Outcome::locked) << row.name;
        EXPECT_GE(took, row.atLeast) << row.name;
        EXPECT_LT(took, 3s) << row.name;
        if (channel) {
            // The zero time-out makes poll return at once, and accept runs only if something is
            // waiting.
            pollfd fd{channel->descriptor(), POLLIN, 0};
            EXPECT_EQ(::poll(&fd, 1, 0) == 1 && channel->accept(), row.reopened) << row.name;
        }
    }
}
