// The new-window routing policy: windows first listed under an unchanged destination, for a bounded time.
#include "NewWindows.h"

namespace lumaro {

NewWindows::Keys NewWindows::candidates(const Keys& all, const Keys& visible,
                                        const WatchDestination& destination, double now) {
    // The area may change (a dock appears) without making every listed window new.
    if (!previous_ || previous_->id != destination.id || previous_->frame != destination.frame) {
        pending_.clear();
        previous_ = destination;
        known_ = all;
        return {};
    }

    std::erase_if(pending_, [&](const auto& entry) {
        const auto& [key, candidate] = entry;
        const bool keep = all.contains(key) && now < candidate.expires &&
                          (!candidate.firstVisible || now - *candidate.firstVisible < visibleLifetime);
        return !keep;
    });

    for (const auto& key : all)
        if (!known_.contains(key))
            pending_.insert_or_assign(key, Candidate{now + lifetime, std::nullopt});

    Keys result;
    for (const auto& key : visible) {
        const auto found = pending_.find(key);
        if (found == pending_.end())
            continue;
        result.insert(key);
        if (!found->second.firstVisible)
            found->second.firstVisible = now;
    }

    previous_ = destination;
    known_ = all;
    return result;
}

void NewWindows::finish(const WindowKey& key) {
    pending_.erase(key);
}

} // namespace lumaro
