// A rounded panel of the overview (a column, the search field, the access line), one group to readers.
#pragma once

#include <QFrame>

namespace lumaro {

class OverviewCard : public QFrame {
    Q_OBJECT
public:
    explicit OverviewCard(QWidget* parent = nullptr) : QFrame(parent) {}
};

} // namespace lumaro
