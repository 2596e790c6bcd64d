// The app-access window's view: the chooser of supported apps, and the result and files pages.
#pragma once

#include "Setup/FocusKeeper.h"
#include "Setup/SetupModel.h"
#include "Setup/SetupPalette.h"
#include "SystemVersion.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLayout;
class QPushButton;

namespace lumaro {

/// Holds no state of its own: every change of the model rebuilds the page from it.
class AccessSetup : public QWidget {
    Q_OBJECT
public:
    /// `version` is the running system's, for the settings hint.
    AccessSetup(SetupModel& model, bool german, SystemVersion version, QWidget* parent = nullptr);

    /// The narrowest the window gets, and the width its page's content has there.
    static constexpr int narrowest = 610;
    static constexpr int contentWidth = narrowest - 2 * 24;

    /// The page on show; its widgets are the view's controls.
    QWidget* page() const { return page_; }

private:
    void body();
    void chooser(QBoxLayout& root);
    void chooserHeader(QBoxLayout& root, bool offerFiles);
    QWidget* chooserContent();
    void chooserBar(QBoxLayout& root, bool offerRequest);
    void result(QBoxLayout& root);
    void resultHeader(QBoxLayout& root, bool done);
    QWidget* resultContent(const std::vector<SetupApp>& files);
    void resultBar(QBoxLayout& root, bool done);
    QString guidance() const;
    QWidget* row(SetupApp app, QWidget* parent);
    QWidget* fileRow(SetupApp app, QWidget* parent);
    QPushButton* checkAgain(QWidget* parent);
    QWidget* failureLine(QWidget* parent);

    SetupModel& model;
    const bool german;
    const SystemVersion version;
    SetupPalette tone;
    FocusKeeper focus;
    QPointer<QWidget> page_;
};

} // namespace lumaro
