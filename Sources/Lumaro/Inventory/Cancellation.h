// A cancellation flag shared by a task and whoever may cancel it; safe to read from any thread.
#pragma once

#include <atomic>
#include <memory>

namespace lumaro {

class Cancellation {
public:
    Cancellation() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    /// Cancels this task and every copy of the token.
    void cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace lumaro
