// SIGTERM, SIGINT and SIGHUP turned into a readable descriptor, so the main loop can quit in order.
#pragma once

#include <memory>

namespace lumaro {

class TerminationSignals {
public:
    /// Installs the handlers; one instance per process. Nothing when the pipe cannot be made.
    static std::unique_ptr<TerminationSignals> install();

    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// Readable once a signal has arrived.
    int descriptor() const { return readEnd_; }
    /// Drains the pending signals; the number of the last one, or 0 when none was pending.
    int take();

private:
    TerminationSignals(int readEnd, int writeEnd) : readEnd_(readEnd), writeEnd_(writeEnd) {}
    int readEnd_;
    int writeEnd_;
};

} // namespace lumaro
