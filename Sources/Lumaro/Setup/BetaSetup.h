// The agents and display setup window's view: the AI display picker and one row per agent CLI.
#pragma once

#include "Registration.h"
#include "Setup/FocusKeeper.h"
#include "Setup/SetupModelBeta.h"
#include "Setup/SetupPalette.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace lumaro {

/// Holds no state of its own: every change of the model rebuilds the page from it.
class BetaSetup : public QWidget {
    Q_OBJECT
public:
    BetaSetup(SetupModelBeta& model, bool german, QWidget* parent = nullptr);

    /// The status text of one agent row; nothing stands for an agent without a state yet.
    static QString status(std::optional<Registration::State> state, bool german);

    /// The page on show; its widgets are the view's controls.
    QWidget* page() const { return page_; }

private:
    void body();
    void setup(QBoxLayout& root);
    void picker(QBoxLayout& root);
    void agentsHeader(QBoxLayout& root);
    void agentRow(QBoxLayout& root, Registration::Agent agent);
    void bothButton(QBoxLayout& root);
    void accessSection(QBoxLayout& root);

    SetupModelBeta& model;
    const bool german;
    SetupPalette tone;
    FocusKeeper focus;
    QPointer<QWidget> page_;
};

} // namespace lumaro
