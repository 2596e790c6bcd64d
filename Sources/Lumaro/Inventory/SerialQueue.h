// One worker thread that runs jobs one at a time in the order they were queued.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lumaro {

class SerialQueue {
public:
    /// `name` names the worker thread (at most 15 characters are kept).
    explicit SerialQueue(std::string name);
    ~SerialQueue() { stop(); }
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    /// Queues `job`; callable from any thread, also from a job.
    void async(std::function<void()> job);

    /// No job is queued or running.
    bool idle() const;

    /// Lets the running job end, drops the jobs still queued and joins the worker; later jobs are
    /// ignored. Not from a job.
    void stop();

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace lumaro
