// The worker loop of a serial queue.
#include "Inventory/SerialQueue.h"

#include <pthread.h>

namespace lumaro {

SerialQueue::SerialQueue(std::string name) {
    worker_ = std::thread([this, name = std::move(name)] {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        run();
    });
}

void SerialQueue::stop() {
    // Dropped jobs are destroyed outside the lock: their captures may try to queue more work.
    decltype(jobs_) dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool SerialQueue::idle() const {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && !running_;
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        // Destroyed outside the lock: a job's captures may queue more work as they go.
        job = nullptr;
        lock.lock();
        running_ = false;
    }
}

} // namespace lumaro
