// The probe panel as the placement self-test drives it: the real web panel, or a fake in tests.
#pragma once

#include "Rect.h"
#include "SelfTest/ProbeAnswer.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>

namespace lumaro {

/// Main thread only. A pending script operation still completes (with a failure) when the probe is
/// closed or destroyed, and never touches the probe after that.
class Probe {
public:
    /// Probes are dropped through dispose(), so that a panel can go once the event loop is back.
    struct Dispose {
        void operator()(Probe* probe) const { probe->dispose(); }
    };
    using Owner = std::unique_ptr<Probe, Dispose>;

    virtual ~Probe() = default;

    /// The page has loaded and shows its eight rows; false while it is still loading.
    virtual QCoro::Task<ProbeAnswer> ready() = 0;
    /// Fills row n (1 to 8) by the page's own script; true when the row reads back n × 17.
    virtual QCoro::Task<ProbeAnswer> add(int n) = 0;
    /// Shows the panel above other windows without activating anything.
    virtual void orderFront() = 0;
    /// Orders the panel out, stops its page loading and closes it.
    virtual void close() = 0;
    /// The panel's frame as placed, y up.
    virtual Rect frame() const = 0;
    /// Clicks on the panel reach the window behind it.
    virtual bool ignoresMouse() const = 0;
    /// The panel's number in the window server; 0 while it has none.
    virtual int64_t windowNumber() const = 0;
    /// The panel is the key window (has the keyboard focus).
    virtual bool key() const = 0;
    /// Why the page can no longer answer (its process ended); empty while it can. A lost page fails the
    /// script in flight and every later one at once.
    virtual std::string failure() const { return {}; }

protected:
    /// Destroys the probe, at once or soon.
    virtual void dispose() { delete this; }
};

} // namespace lumaro
