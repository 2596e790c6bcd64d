// A yes-or-no fact of the file system, read again only once its watch took in a change, or once it is
// `maxAge` old (which covers what no watch reports, such as a mount or a change made by another machine on
// a network file system). Callable from any thread; call the watch's refresh() first to answer for every
// change made so far.
#pragma once

#include "Posix/FactWatch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumaro {

class WatchedFact {
public:
    using Clock = std::chrono::steady_clock;
    using Probe = std::function<bool()>;
    /// What `probe` reads, as it is now: every folder whose entries and every file whose contents can change
    /// its answer, with every folder above them. Where a link leads is added here. Nothing means it cannot
    /// tell, and the fact is read every time.
    using Places = std::function<std::vector<std::string>()>;

    WatchedFact(std::shared_ptr<FactWatch> watch, Probe probe, Places places,
                Clock::duration maxAge = std::chrono::seconds(1));

    bool value();

private:
    /// Watches every place; false when one could change unseen.
    bool arm();
    /// Adds `path` and, when links lead it elsewhere, the folders on the way to where it leads that it does
    /// not name itself; false when one of them cannot be watched.
    bool add(const std::string& path, std::set<std::string>& done);

    const std::shared_ptr<FactWatch> watch_;
    const Probe probe_;
    const Places places_;
    const Clock::duration maxAge_;
    std::mutex mutex_;
    /// Whether `value_` stands until the watch takes in a change.
    bool watched_ = false;
    bool value_ = false;
    std::uint64_t seen_ = 0;
    Clock::time_point read_{};
    /// When the places were last watched; a fact that could not be watched tries again after `maxAge`.
    std::optional<Clock::time_point> armed_;
};

} // namespace lumaro
