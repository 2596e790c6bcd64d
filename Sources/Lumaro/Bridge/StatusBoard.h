// The latest status snapshot: published by the main thread, read by the bridge's thread.
#pragma once

#include "Bridge/StatusSnapshot.h"

#include <memory>
#include <mutex>
#include <utility>

namespace lumaro {

class StatusBoard {
public:
    /// Replaces the latest snapshot; the one it replaces goes once its last reader lets go.
    void publish(StatusSnapshot snapshot) {
        auto next = std::make_shared<const StatusSnapshot>(std::move(snapshot));
        const std::lock_guard guard(mutex_);
        latest_.swap(next);
    }
    /// Nothing before the first publish.
    std::shared_ptr<const StatusSnapshot> latest() const {
        const std::lock_guard guard(mutex_);
        return latest_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const StatusSnapshot> latest_;
};

} // namespace lumaro
