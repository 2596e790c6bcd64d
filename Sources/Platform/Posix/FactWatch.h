// One watch shared by several file-system facts: a change in any of their folders counts for all of them.
#pragma once

#include "Posix/PathWatch.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace lumaro {

class FactWatch {
public:
    FactWatch() : watch_(PathWatch::make()) {}

    /// Takes in what the watch reported so far, with one read that never blocks; facts read after this
    /// answer for every change made before it. Any thread.
    void refresh() {
        const std::lock_guard guard(mutex_);
        if (watch_ && watch_->changed())
            changes_.fetch_add(1);
    }
    /// How many refreshes found a change.
    std::uint64_t changes() const { return changes_.load(); }
    /// Watches `path` (see PathWatch::add); false when a change there could go unseen: no watch at all or
    /// none left, or a folder we may pass through but not read.
    bool add(const std::string& path) {
        if (!watch_)
            return false;
        // A missing one is reported by the watch on the folder above it.
        const int error = watch_->add(path);
        return error == 0 || error == ENOENT || error == ENOTDIR;
    }

private:
    /// Held while a refresh reads and counts, so that a refresh on another thread which finds nothing
    /// left to read also finds the count raised.
    std::mutex mutex_;
    const std::unique_ptr<PathWatch> watch_;
    std::atomic<std::uint64_t> changes_ = 0;
};

} // namespace lumaro
