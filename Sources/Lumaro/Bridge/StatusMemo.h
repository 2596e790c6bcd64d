// The last status reply the bridge's thread wrote, given again to the same line while its snapshot and the
// file-system fact it read stay the same. Used by the bridge's thread alone.
#pragma once

#include "Bridge/StatusSnapshot.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumaro {

class StatusMemo {
public:
    struct Entry {
        /// Held so that a later snapshot can never take this one's address.
        std::shared_ptr<const StatusSnapshot> snapshot;
        std::string line;
        /// Whether a usable browser was installed, when the reply read it.
        std::optional<bool> browserInstalled;
        std::string text;
    };

    /// The reply kept for `line` under `snapshot`, whatever file-system fact it read.
    const Entry* find(const StatusSnapshot* snapshot, std::string_view line) const {
        return entry_ && entry_->snapshot.get() == snapshot && entry_->line == line ? &*entry_ : nullptr;
    }
    void keep(Entry entry) { entry_ = std::move(entry); }

private:
    std::optional<Entry> entry_;
};

} // namespace lumaro
