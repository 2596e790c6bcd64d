// The overview's map: every display in its real arrangement with its windows as tiles; a picture only.
#pragma once

#include <QWidget>

namespace lumaro {

class Overview;

/// Takes no input and is hidden from accessibility: the columns below say the same in words.
class DisplayMap : public QWidget {
    Q_OBJECT
public:
    explicit DisplayMap(const Overview& overview, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Overview& overview_;
};

} // namespace lumaro
