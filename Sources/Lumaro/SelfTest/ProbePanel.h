// The visible object of the window test: a click-through panel that never takes focus, with a local page
// whose table the test fills by script.
#pragma once

#include "DisplaySource.h"
#include "SelfTest/Probe.h"
#include "Theme/SrgbColor.h"
#include "WindowServer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace lumaro {

class ProbePanel : public QWidget, public Probe {
    Q_OBJECT
public:
    /// A hidden panel at `rect` (y up) that starts loading its page. `displays` converts frames to window
    /// positions; `server`, when given, confirms click-through with the window server. Both must outlive it.
    ProbePanel(const Rect& rect, bool german, const DisplaySource& displays,
               const WindowServer* server = nullptr);
    ~ProbePanel() override;

    QCoro::Task<ProbeAnswer> ready() override;
    QCoro::Task<ProbeAnswer> add(int n) override;
    void orderFront() override;
    void close() override;
    Rect frame() const override;
    bool ignoresMouse() const override;
    int64_t windowNumber() const override;
    bool key() const override;
    std::string failure() const override { return failure_; }

    /// The page's web view, for the tear-down and for tests.
    QWebEngineView* browser() const { return browser_; }

    /// The page's HTML in the given language: no script and no outside resource.
    static std::string page(bool german);
    /// A theme colour as CSS text: "#" and two lower-case hexadecimal digits per component.
    static std::string hex(const SrgbColor& color);
    /// The script that fills row n and returns its value text.
    static std::string fillScript(int n);

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Destroying a window with a web view while its backing store is in use corrupts the heap under
    /// xcb's GL backing store; the panel goes once the event loop is back.
    void dispose() override;

private:
    struct Pending;
    /// Evaluates `script` wrapped so that a thrown error is told apart from a value.
    QCoro::Task<ProbeAnswer> evaluate(std::string script, bool (*accept)(const QVariant&, int), int n);
    /// Completes every script in flight with the failure `why`.
    void abandon(const std::string& why);
    /// The page's process ended: the scripts in flight will never be answered.
    void lost();

    const DisplaySource& displays_;
    const WindowServer* server_;
    QWebEngineProfile* profile_;
    QWebEngineView* browser_;
    bool loading_ = true;
    std::string failure_;
    std::vector<std::shared_ptr<Pending>> pending_;
};

} // namespace lumaro
