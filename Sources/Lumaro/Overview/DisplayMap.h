// The overview's map: every display in its real arrangement with its windows as tiles; a picture only.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class MapGeometry;
class Overview;
struct DeskScreen;
struct DeskWindow;
struct OverviewColours;

/// Takes no input and is hidden from accessibility: the columns below say the same in words.
class DisplayMap : public QWidget {
    Q_OBJECT
public:
    explicit DisplayMap(const Overview& overview, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// A closed overview keeps no pictures.
    void hideEvent(QHideEvent* event) override;

private:
    /// What the picture shows depends on; equal keys give the same picture.
    struct Key {
        QSize size;
        qreal ratio = 0;
        std::optional<std::string> highlighted;
        std::string search;
        std::uint64_t model = 0;
        qint64 icons = 0;
        qint64 palette = 0;
        QString font;
        bool operator==(const Key&) const = default;
    };
    struct Picture {
        Key key;
        QImage image;
    };

    Key key() const;
    void draw(QPainter& painter) const;
    /// The display's tiles, in the display's frame, unclipped.
    QImage tiles(const std::vector<const DeskWindow*>& on, const MapGeometry& geometry,
                 const DeskScreen& screen, const QRectF& layer, const OverviewColours& tone) const;
    /// The tiles of `order` (drawn first to last) to draw; nothing for those that lie under two others.
    static std::vector<std::optional<QRectF>> visible(const std::vector<const DeskWindow*>& order,
                                                      const MapGeometry& geometry, const DeskScreen& screen);

    const Overview& overview_;
    /// The last picture and the one before: a search typed and erased again shows the earlier one.
    std::array<Picture, 2> pictures_;
};

} // namespace lumaro
