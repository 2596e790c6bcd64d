// Key-window reports from Qt's focus window.
#pragma once

#include "SelfTest/KeyWindows.h"

#include <QMetaObject>

#include <map>

namespace lumaro {

// Tells subscribers whether the window that gained focus is a probe panel; each subscription keeps
// its own Qt connection under a fresh token until unsubscribe() or destruction cuts it.
class QtKeyWindows final : public KeyWindows {
public:
    QtKeyWindows() = default;
    ~QtKeyWindows() override;
    QtKeyWindows(const QtKeyWindows&) = delete;
    QtKeyWindows& operator=(const QtKeyWindows&) = delete;

    int subscribe(Handler handler) override;
    void unsubscribe(int token) override;

private:
    std::map<int, QMetaObject::Connection> connections_;
    int next_ = 1;
};

} // namespace lumaro
