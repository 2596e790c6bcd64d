// The web module's entry for the window test's probe panel: the application finds it by name.
#include "SelfTest/ProbePanel.h"

extern "C" __attribute__((visibility("default"))) lumaro::Probe*
lumaroOpenProbePanel(const lumaro::Rect& rect, bool german, const lumaro::DisplaySource& displays,
                     const lumaro::WindowServer* server) {
    return new lumaro::ProbePanel(rect, german, displays, server);
}
