// Painting the display map from its geometry.
#include "Overview/DisplayMap.h"

#include "Overview/DesktopLists.h"
#include "Overview/MapGeometry.h"
#include "Overview/Overview.h"
#include "Overview/OverviewColours.h"
#include "Widgets/Colours.h"
#include "Widgets/Fonts.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <ranges>

namespace lumaro {

namespace {

QRectF qt(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

DisplayMap::DisplayMap(const Overview& overview, QWidget* parent) : QWidget(parent), overview_(overview) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DisplayMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OverviewColours tone = OverviewColours::of(*this);
    // Unfiltered here: the view has matched every window against the search once already.
    const DesktopModel& model = overview_.model();
    const DesktopLists lists(model.screens(), model.windows(), model.selected(), {});
    const auto& screens = lists.screens();
    const MapGeometry geometry(screens, width(), height());
    const auto valid = lists.valid();
    const auto& highlighted = overview_.highlighted();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const DeskScreen& s = screens[i];
        const bool ai = valid && valid->id == s.id;
        const QRectF layer = qt(geometry.display(s));
        const QPainterPath shape = rounded(layer, 10);
        painter.save();
        painter.setClipPath(shape);
        painter.fillPath(shape, ai ? Colours::faded(tone.ai, 0.18)
                                   : Colours::faded(palette().color(QPalette::Mid), 0.14));
        // The first window of the list is the frontmost, so it is drawn last; the highlighted one above all.
        const std::vector<DeskWindow> tiles = lists.on(s.id);
        std::vector<const DeskWindow*> order;
        for (const DeskWindow& w : tiles | std::views::reverse)
            if (overview_.shownBySearch(w.id))
                order.push_back(&w);
        std::stable_partition(order.begin(), order.end(),
                              [&](const DeskWindow* w) { return !(highlighted && *highlighted == w->id); });
        for (const DeskWindow* w : order) {
            const auto tile = geometry.tile(*w, s);
            if (!tile)
                continue;
            const bool lit = highlighted && *highlighted == w->id;
            const QRectF box = qt(*tile).translated(layer.topLeft());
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
