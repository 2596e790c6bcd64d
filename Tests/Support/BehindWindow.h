// The user's own window behind a panel in x11 tests: active on the AI display, counting the clicks it gets.
#pragma once

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace lumaro::test {

class BehindWindow : public QWidget {
public:
    int presses = 0;

    /// Shows it over most of the AI display (the monitor right of the built-in one) and makes it the active
    /// window; false when the window manager did not activate it within 5 s.
    bool showActive() {
        setGeometry(1920 + 60, 60, 1800, 960);
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this, 5000);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace lumaro::test
