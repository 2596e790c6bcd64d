// One preview panel as the preview registry drives it: a real click-through panel, or a fake in tests.
#pragma once

#include "AgentRequest.h"
#include "Rect.h"

namespace lumaro {

class PreviewPanel {
public:
    virtual ~PreviewPanel() = default;

    /// Replaces the whole content with the preview of `request` in the given language.
    virtual void setContent(const AgentRequest& request, bool german) = 0;
    /// Moves the panel; frames are y-up global coordinates.
    virtual void setFrame(const Rect& frame) = 0;
    /// The panel's frame as it is now, y up.
    virtual Rect frame() const = 0;
    /// Shows the panel above other windows without activating anything.
    virtual void orderFront() = 0;
    /// The panel is on screen.
    virtual bool visible() const = 0;
    /// Clicks on the panel reach the window behind it.
    virtual bool ignoresMouse() const = 0;
    /// False when the panel's window would have to be made again, and so blink, to show `request`.
    virtual bool canShow(const AgentRequest& request) const {
        (void)request;
        return true;
    }
};

} // namespace lumaro
