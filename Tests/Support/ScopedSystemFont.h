// The application's font changed for one test and put back when the test ends, early or not.
#pragma once

#include <QApplication>
#include <QFont>

namespace lumaro::test {

/// Keeps the font it found; every change is undone when it goes, also when an assertion ends the test.
class ScopedSystemFont {
public:
    ScopedSystemFont() : saved_(QApplication::font()) {}
    ~ScopedSystemFont() { QApplication::setFont(saved_); }
    ScopedSystemFont(const ScopedSystemFont&) = delete;
    ScopedSystemFont& operator=(const ScopedSystemFont&) = delete;

    /// The font found, at `points`.
    void setPoints(double points) {
        QFont font = saved_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    void set(const QFont& font) { QApplication::setFont(font); }

private:
    QFont saved_;
};

} // namespace lumaro::test
