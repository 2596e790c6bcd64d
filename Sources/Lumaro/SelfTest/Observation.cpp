// Sampling focus, pointer, activation and the probe's frame, and the observers that catch changes between
// samples.
#include "SelfTest/Observation.h"

namespace lumaro {

namespace {

std::optional<Point> pointerOf(const ObservationSources& s) {
    return s.pointer ? s.pointer->location() : std::nullopt;
}

} // namespace

Observation::Observation(ObservationSources sources)
    : front(sources.apps.frontmost()), pointer(pointerOf(sources)), sources_(sources) {}

Observation::~Observation() {
    end();
}

void Observation::begin() {
    if (activation_ || keyChange_)
        return;
    // One report of the active window covers both the application-activated and the workspace observer.
    activation_ = sources_.apps.subscribe([this](std::optional<int32_t> pid) {
        if (pid && *pid == sources_.self)
            appActivated = true;
        // Only another process coming to the front is a switch: window managers report no active window
        // for a moment between two windows, also between two windows of one process.
        if (pid && (!front || *pid != *front))
            switched = true;
    });
    keyChange_ = sources_.keys.subscribe([this](bool probe) {
        if (probe)
            panelKey = true;
    });
}

void Observation::sample(const Probe& probe, const Monitor& target) {
    ++samples;
    const auto frontmost = sources_.apps.frontmost();
    if (frontmost && *frontmost == sources_.self)
        appActivated = true;
    const bool key = probe.key();
    if (key)
        panelKey = true;
    // A sample that falls into such a moment without an active window tells nothing.
    if (!front || (frontmost && *frontmost != *front) || key)
        switched = true;
    // A pointer that cannot be read now or could not be read at the start tells nothing.
    const auto now = pointerOf(sources_);
    if (now && pointer && (now->x != pointer->x || now->y != pointer->y))
        moved = true;

    const auto frame = readFrame(probe);
    if (!frame) {
        if (firstBounds)
            ++laterGaps;
        else
            ++initialGaps;
        return;
    }
    if (!firstBounds)
        firstBounds = frame;
    if (!target.visible.contains(*frame))
        wrongDisplay = true;
}

void Observation::end() {
    if (activation_)
        sources_.apps.unsubscribe(*activation_);
    if (keyChange_)
        sources_.keys.unsubscribe(*keyChange_);
    activation_.reset();
    keyChange_.reset();
}

bool Observation::sameFront(std::optional<int32_t> frontmost) {
    if (frontmost != front)
        switched = true;
    return !switched;
}

std::optional<Rect> Observation::readFrame(const Probe& probe) const {
    if (sources_.displays.screens().empty())
        return std::nullopt;
    const int64_t number = probe.windowNumber();
    if (number < 1)
        return std::nullopt;
    const auto info = sources_.windows.window(number);
    if (!info || !info->onScreen || !*info->onScreen || !info->frame)
        return std::nullopt;
    // Window-server frames are top-left desktop coordinates; the target's frame is y up.
    return sources_.displays.globalFromDesktop(*info->frame);
}

} // namespace lumaro
