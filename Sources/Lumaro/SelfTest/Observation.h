// The watch of one window-test run from the user's side: focus, pointer, activation and the probe's real
// on-screen frame, in sticky flags and growing counters.
#pragma once

#include "Monitor.h"
#include "Point.h"
#include "Rect.h"
#include "SelfTest/ObservationSources.h"
#include "SelfTest/Probe.h"

#include <cstdint>
#include <optional>

namespace lumaro {

/// Main thread only; it records and never decides.
class Observation {
public:
    /// Takes the frontmost application and the pointer now.
    explicit Observation(ObservationSources sources);
    ~Observation();
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    /// Installs the activation and key-window observers.
    void begin();
    /// One sample of `probe` against the target display.
    void sample(const Probe& probe, const Monitor& target);
    /// Removes the observers; the values stay.
    void end();
    /// Whether `frontmost` is still the application of the start (none is the same only when there was
    /// none then) and no switch was seen; another one is recorded as a switch, so the run's result and
    /// its detail tell the same.
    bool sameFront(std::optional<int32_t> frontmost);

    const std::optional<int32_t> front;
    const std::optional<Point> pointer;
    bool switched = false;
    bool moved = false;
    int samples = 0;
    /// The first readable on-screen frame of the probe, y up.
    std::optional<Rect> firstBounds;
    bool wrongDisplay = false;
    int initialGaps = 0;
    int laterGaps = 0;
    bool appActivated = false;
    bool panelKey = false;

private:
    /// The probe's frame as the window server draws it, y up; nothing when it cannot be read.
    std::optional<Rect> readFrame(const Probe& probe) const;

    ObservationSources sources_;
    std::optional<int> activation_;
    std::optional<int> keyChange_;
};

} // namespace lumaro
