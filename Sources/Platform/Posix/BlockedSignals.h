// Every signal blocked on this thread across a fork, so no handler of ours runs in the new child.
#pragma once

#include <csignal>

namespace lumaro {

class BlockedSignals {
public:
    /// Blocks every signal and keeps the mask it replaced.
    BlockedSignals();
    /// Back to the kept mask. Never done on its own: a forked child keeps everything blocked until its
    /// dispositions are the defaults again, then calls `unblockAll`.
    void restore() const;
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

    /// The child's last step before exec: it blocks nothing. Only a system call, so safe after fork.
    static void unblockAll();

private:
    sigset_t previous_;
};

} // namespace lumaro
