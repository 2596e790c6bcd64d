// A main loop on virtual time for tests: posted jobs and timers run only inside runUntil and runFor.
#pragma once

#include "MainLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace lumaro::test {

class FakeMainLoop final : public MainLoop {
public:
    /// Whether the workers that may post are done; virtual time only moves on while this holds.
    std::function<bool()> quiet = [] { return true; };

    void post(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(job));
        }
        wake_.notify_all();
    }
    void after(double seconds, std::function<void()> job) override {
        timers_.emplace(std::make_pair(now_ + seconds, next_++), std::move(job));
    }
    double now() const override { return now_; }

    /// Runs jobs and timers until `done` holds (true), nothing more can happen or `limit` virtual seconds
    /// have passed (false). Bounded by 10 real seconds.
    bool runUntil(const std::function<bool()>& done, double limit = 60) {
        const double end = now_ + limit;
        const auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            runPosted();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > realEnd)
                return false;
            // Checked before the queue: a worker posts before it goes idle.
            if (!quiet()) {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::milliseconds(1));
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                if (!posted_.empty())
                    continue;
            }
            if (timers_.empty() || timers_.begin()->first.first > end) {
                now_ = std::max(now_.load(), end);
                return done();
            }
            auto timer = timers_.extract(timers_.begin());
            now_ = timer.key().first;
            timer.mapped()();
        }
    }

    /// Runs everything due within the next `seconds` of virtual time.
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }

    /// How many posted jobs wait for the loop.
    std::size_t posted() {
        std::lock_guard lock(mutex_);
        return posted_.size();
    }

private:
    void runPosted() {
        for (;;) {
            std::deque<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex_);
                batch.swap(posted_);
            }
            if (batch.empty())
                return;
            for (auto& job : batch)
                job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    std::map<std::pair<double, long>, std::function<void()>> timers_;
    long next_ = 0;
    std::atomic<double> now_ = 1000;
};

} // namespace lumaro::test
