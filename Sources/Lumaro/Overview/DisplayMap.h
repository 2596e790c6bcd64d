// The overview's map: every display in its real arrangement with its windows as tiles; a picture only.
#pragma once

#include <QImage>
#include <QWidget>

namespace lumaro {

class DesktopLists;
class MapGeometry;
class Overview;
struct DeskScreen;
struct OverviewColours;

/// Takes no input and is hidden from accessibility: the columns below say the same in words.
class DisplayMap : public QWidget {
    Q_OBJECT
public:
    explicit DisplayMap(const Overview& overview, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The display's tiles, in the display's frame, unclipped.
    QImage tiles(const DesktopLists& lists, const MapGeometry& geometry, const DeskScreen& screen,
                 const QRectF& layer, const OverviewColours& tone) const;

    const Overview& overview_;
};

} // namespace lumaro
