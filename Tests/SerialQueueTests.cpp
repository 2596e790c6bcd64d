// The serial queue: order, and a stop that drops queued jobs whose captures queue more work.
#include "Inventory/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using lumaro::SerialQueue;
using namespace std::chrono_literals;

TEST(SerialQueue, RunsJobsOneAtATimeInOrder) {
    std::vector<int> seen;
    std::promise<void> done;
    {
        SerialQueue queue("order");
        for (int i = 0; i < 50; ++i)
            queue.async([&seen, i] { seen.push_back(i); });
        queue.async([&done] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    }
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueue, StopDropsAJobWhoseCaptureQueuesMoreWork) {
    SerialQueue queue("stop");
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    queue.async([&started, released] {
        started.set_value();
        released.wait_for(5s);
    });
    ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);

    // Destroying this capture queues work, as a callback's owner may.
    struct Requeue {
        SerialQueue* queue;
        ~Requeue() {
            queue->async([] {});
        }
    };
    queue.async([capture = std::make_shared<Requeue>(Requeue{&queue})] { (void)capture; });

    auto stopped = std::async(std::launch::async, [&queue] { queue.stop(); });
    // Let stop drop the queued job while the first one still runs.
    std::this_thread::sleep_for(100ms);
    release.set_value();
    EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
}
