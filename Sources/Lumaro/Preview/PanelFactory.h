// Makes the preview registry's panels, so that tests can hand it fakes.
#pragma once

#include "Preview/PreviewPanel.h"

#include <memory>

namespace lumaro {

class PanelFactory {
public:
    virtual ~PanelFactory() = default;
    /// A new hidden panel at `frame` (y-up global coordinates).
    virtual std::unique_ptr<PreviewPanel> make(const Rect& frame) = 0;
    /// Takes back the panel of a preview that closed, which may be handed out again by `make`.
    virtual void park(std::unique_ptr<PreviewPanel> panel) { panel.reset(); }
};

} // namespace lumaro
