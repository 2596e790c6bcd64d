// The fact kept until its watch takes in a change; read every time while its places cannot all be watched.
#include "Posix/WatchedFact.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace lumaro {

WatchedFact::WatchedFact(std::shared_ptr<FactWatch> watch, Probe probe, Places places, Clock::duration maxAge)
    : watch_(std::move(watch)), probe_(std::move(probe)), places_(std::move(places)), maxAge_(maxAge) {}

bool WatchedFact::value() {
    const std::lock_guard guard(mutex_);
    const auto now = Clock::now();
    if (watched_ && watch_->changes() == seen_ && now - read_ < maxAge_)
        return value_;
    // Counted and watched before the read, so whatever changes during or after it shows next time. Past
    // its age with nothing reported the watches stand (adding them again costs a path walk each), unless
    // the read finds the answer changed unseen, as a mount does.
    const bool reported = watch_->changes() != seen_;
    seen_ = watch_->changes();
    const bool rearm = watched_ ? reported : !armed_ || now - *armed_ >= maxAge_;
    if (rearm) {
        watched_ = arm();
        armed_ = now;
    }
    bool value = probe_();
    if (watched_ && !rearm && value != value_) {
        watched_ = arm();
        armed_ = now;
        value = probe_();
    }
    value_ = value;
    read_ = now;
    return value_;
}

bool WatchedFact::arm() {
    std::set<std::string> done;
    // Listed again once the first places are watched: a folder made while they were listed would have no
    // watch of its own otherwise, and nothing would report what is made inside it.
    for (int round = 0; round < 4; ++round) {
        const auto places = places_();
        if (places.empty())
            return false;
        const std::size_t before = done.size();
        for (const std::string& place : places)
            if (!add(place, done))
                return false;
        if (done.size() == before)
            return true;
    }
    return false; // still growing: read every time for now
}

bool WatchedFact::add(const std::string& path, std::set<std::string>& done) {
    if (!done.insert(path).second)
        return true;
    if (!watch_->add(path))
        return false;
    std::error_code error;
    const auto real = std::filesystem::weakly_canonical(path, error);
    if (error || real == std::filesystem::path(path).lexically_normal())
        return true;
    const auto named = PathWatch::along(path);
    for (const std::string& folder : PathWatch::along(real.string()))
        if (std::find(named.begin(), named.end(), folder) == named.end() && done.insert(folder).second &&
            !watch_->add(folder))
            return false;
    return true;
}

} // namespace lumaro
