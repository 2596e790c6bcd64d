// Painting the display map from its geometry.
#include "Overview/DisplayMap.h"

#include "Overview/DesktopLists.h"
#include "Overview/DesktopModel.h"
#include "Overview/MapGeometry.h"
#include "Overview/Overview.h"
#include "Overview/OverviewColours.h"
#include "Widgets/Colours.h"
#include "Widgets/Fonts.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

#include <cmath>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumaro {

namespace {

// Paints a scaled map of the connected displays, with their windows as tiles, a number badge and
// an outline. Each paint asks the overview for fresh lists and builds the geometry from the
// current widget size, so nothing is cached between paints. Within a display the order is
// background, tiles from back to front, badge, then outline, and later steps cover earlier ones.
QRectF qt(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

// The widget is only a picture: mouse events pass through it to what lies beneath, and it takes no
// keyboard focus.
DisplayMap::DisplayMap(const Overview& overview, QWidget* parent) : QWidget(parent), overview_(overview) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

DisplayMap::Key DisplayMap::key() const {
    qint64 icons = 0;
    for (const auto& [pid, picture] : overview_.model().icons)
        icons = icons * 31 + pid + picture.cacheKey();
    return {size(),
            devicePixelRatioF(),
            overview_.highlighted(),
            overview_.search(),
            overview_.drawn(),
            icons,
            palette().cacheKey(),
            font().key()};
}

QImage DisplayMap::tiles(const std::vector<const DeskWindow*>& on, const MapGeometry& geometry,
                         const DeskScreen& s, const QRectF& layer, const OverviewColours& tone) const {
    // Drawn without a clip and clipped once as a whole: a thousand tiles each under the display's rounded
    // clip cost the frame of a keystroke many times over.
    const qreal ratio = devicePixelRatioF();
    QImage picture(static_cast<int>(std::ceil(layer.width() * ratio)),
                   static_cast<int>(std::ceil(layer.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The first window of the list is the frontmost, so it is drawn last; the highlighted one above all.
    const auto& highlighted = overview_.highlighted();
    std::vector<const DeskWindow*> order;
    order.reserve(on.size());
    for (const DeskWindow* w : on | std::views::reverse)
        if (overview_.shownBySearch(w->id))
            order.push_back(w);
    std::stable_partition(order.begin(), order.end(),
                          [&](const DeskWindow* w) { return !(highlighted && *highlighted == w->id); });
    const std::vector<std::optional<QRectF>> boxes = visible(order, geometry, s);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (!boxes[k])
            continue;
        const DeskWindow* w = order[k];
        const bool lit = highlighted && *highlighted == w->id;
        const QRectF box = *boxes[k];
        const QPainterPath t = rounded(box, 5);
        painter.fillPath(t, lit ? tone.ai : Colours::faded(tone.panel, 0.84));
        painter.setPen(QPen(lit ? tone.ai : Colours::faded(tone.muted, 0.42), 1));
        painter.drawPath(t);
        if (geometry.showsIcon(*w, s)) {
            const double size = MapGeometry::iconSize;
            const QRectF icon(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
            overview_.paintIcon(painter, *w, icon, tone);
        }
    }
    return picture;
}

std::vector<std::optional<QRectF>> DisplayMap::visible(const std::vector<const DeskWindow*>& order,
                                                       const MapGeometry& geometry, const DeskScreen& s) {
    // Tiles are filled at 0.84: one under two others shows through at under three per cent. Leaving those
    // out keeps a thousand stacked windows within a frame.
    std::vector<std::optional<QRectF>> boxes(order.size());
    // The tiles drawn so far, frontmost first: a rounded tile inside two of them lies under both, corners
    // and all (the rounded regions below miss the corners, so an exact pile never filled them). What lies
    // inside a left-out tile is left out by the same rule.
    std::vector<QRectF> above;
    QRegion once, twice;
    for (std::size_t k = order.size(); k-- > 0;) {
        const auto tile = geometry.tile(*order[k], s);
        if (!tile)
            continue;
        const QRectF box = qt(*tile);
        int holders = 0;
        for (std::size_t a = 0; a < above.size() && holders < 2; ++a)
            holders += above[a].contains(box) ? 1 : 0;
        if (holders == 2)
            continue;
        const QRect whole = box.toAlignedRect();
        if (twice.intersected(whole) == QRegion(whole))
            continue;
        boxes[k] = box;
        above.push_back(box);
        // What the rounded tile surely covers: its rectangle without the corners.
        QRegion covered(box.adjusted(5, 1, -5, -1).toRect());
        covered += box.adjusted(1, 5, -1, -5).toRect();
        twice += once.intersected(covered);
        once += covered;
    }
    return boxes;
}

void DisplayMap::paintEvent(QPaintEvent*) {
    // A thousand windows take a frame to draw; the picture is drawn again only when what it shows changed.
    Key now = key();
    auto found =
        std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.key == now; });
    if (found == pictures_.end()) {
        std::swap(pictures_[0], pictures_[1]);
        Picture& fresh = pictures_[0];
        const qreal ratio = devicePixelRatioF();
        fresh.image =
            QImage(static_cast<int>(std::ceil(width() * ratio)),
                   static_cast<int>(std::ceil(height() * ratio)), QImage::Format_ARGB32_Premultiplied);
        fresh.image.setDevicePixelRatio(ratio);
        fresh.image.fill(Qt::transparent);
        QPainter into(&fresh.image);
        draw(into);
        fresh.key = std::move(now);
        found = pictures_.begin();
    } else if (found != pictures_.begin()) {
        std::swap(pictures_[0], pictures_[1]);
        found = pictures_.begin();
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), found->image);
}

void DisplayMap::hideEvent(QHideEvent* event) {
    pictures_ = {};
    QWidget::hideEvent(event);
}

void DisplayMap::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const OverviewColours tone = OverviewColours::of(*this);
    // Unfiltered here: the view has matched every window against the search once already. Each window's
    // display is found once, and the model's windows are not copied.
    const DesktopModel& model = overview_.model();
    const auto& screens = model.screens();
    std::unordered_map<std::string, std::vector<const DeskWindow*>> on;
    for (const DeskWindow& w : model.windows())
        if (w.state != DeskWindow::State::uncertain)
            if (const auto display = DesktopLists::displayOf(w, screens))
                on[*display].push_back(&w);
    const MapGeometry geometry(screens, width(), height());
    const auto valid = DesktopLists(screens, {}, model.selected(), {}).valid();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const DeskScreen& s = screens[i];
        const bool ai = valid && valid->id == s.id;
        const QRectF layer = qt(geometry.display(s));
        const QPainterPath shape = rounded(layer, 10);
        painter.save();
        painter.setClipPath(shape);
        painter.fillPath(shape, ai ? Colours::faded(tone.ai, 0.18)
                                   : Colours::faded(palette().color(QPalette::Mid), 0.14));
        painter.drawImage(layer.topLeft(), tiles(on[s.id], geometry, s, layer, tone));
        // The number badge, above every tile.
        const QFont badge = Fonts::points(font(), 12, QFont::DemiBold);
        painter.setFont(badge);
        const QString number = QLocale().toString(static_cast<int>(i + 1));
        const QFontMetricsF metrics(badge);
        const QRectF pill(layer.left() + 8, layer.top() + 8, metrics.horizontalAdvance(number) + 18,
                          metrics.height() + 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tone.panel);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(pill, Qt::AlignCenter, number);
        painter.restore();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(ai ? QPen(tone.ai, 3) : QPen(Colours::faded(tone.muted, 0.7), 1.5));
        painter.drawPath(shape);
    }
}

} // namespace lumaro
