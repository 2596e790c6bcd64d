// A borderless panel above other windows that never takes focus and lets every click through.
#pragma once

#include "DisplaySource.h"
#include "Preview/PanelFactory.h"
#include "Preview/PreviewPanel.h"

#include <QPointer>
#include <QWidget>

namespace lumaro {

class AgentPanel : public QWidget, public PreviewPanel {
    Q_OBJECT

public:
    /// A hidden panel at `frame` (y up); `displays` converts frames to window positions and must outlive it.
    AgentPanel(const DisplaySource& displays, const Rect& frame);
    ~AgentPanel() override;

    void setContent(const AgentRequest& request, bool german) override;
    void setFrame(const Rect& frame) override;
    Rect frame() const override;
    void orderFront() override;
    bool visible() const override;
    bool ignoresMouse() const override;
    bool canShow(const AgentRequest& request) const override;

    /// The current content (an AgentPreview), if any.
    QWidget* content() const { return content_; }

    /// Makes real panels on the screens of `displays`.
    class Factory : public PanelFactory {
    public:
        explicit Factory(const DisplaySource& displays) : displays_(displays) {}
        std::unique_ptr<PreviewPanel> make(const Rect& frame) override;

    private:
        const DisplaySource& displays_;
    };

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const DisplaySource& displays_;
    QPointer<QWidget> content_;
};

} // namespace lumaro
