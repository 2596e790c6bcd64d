// A borderless panel above other windows that never takes focus and lets every click through.
#pragma once

#include "DisplaySource.h"
#include "Preview/PanelFactory.h"
#include "Preview/PreviewPanel.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

namespace lumaro {

class AgentPanel : public QWidget, public PreviewPanel, public QAbstractNativeEventFilter {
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

    /// Makes real panels on the screens of `displays`. A panel whose preview closed is kept hidden, without
    /// content, for `hold` and used again for the next preview: its window and drawing memory are made once.
    class Factory : public PanelFactory {
    public:
        static constexpr std::chrono::seconds hold{3};

        explicit Factory(const DisplaySource& displays);
        ~Factory() override;
        std::unique_ptr<PreviewPanel> make(const Rect& frame) override;
        void park(std::unique_ptr<PreviewPanel> panel) override;

    private:
        const DisplaySource& displays_;
        std::unique_ptr<AgentPanel> parked_;
        QTimer release_;
    };

    /// How long a new panel waits, off the screens, for its page's first drawing before it shows anyway.
    static constexpr std::chrono::milliseconds firstDrawing{1500};

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    /// Brings a panel that waited for its page to its place.
    void reveal();

private:
    /// The panel's window rectangle on the screens, where it is or is about to be.
    void place();
    /// Right after showing: the panel is painted once, as a whole.
    void paintOnce();

    const DisplaySource& displays_;
    QPointer<QWidget> content_;
    QRect place_;
    bool waiting_ = false;
    /// Shown and not painted since: the exposures the X server reports meanwhile are all in that paint.
    bool unpainted_ = false;
    QTimer reveal_;
};

} // namespace lumaro
