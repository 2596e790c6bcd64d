// The main loop of a Qt application: queued calls and single-shot timers on the application object.
#pragma once

#include "MainLoop.h"

namespace lumaro {

/// Needs a QCoreApplication; jobs still queued when it ends are dropped.
class QtMainLoop final : public MainLoop {
public:
    void post(std::function<void()> job) override;
    void after(double seconds, std::function<void()> job) override;
    double now() const override;
};

} // namespace lumaro
