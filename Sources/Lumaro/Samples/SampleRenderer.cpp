// Offscreen rendering of a view at device pixel ratio 2, and the two appearances' palettes.
#include "Samples/SampleRenderer.h"

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace lumaro {

namespace {

SampleRenderer::Inspector& inspector() {
    static SampleRenderer::Inspector current;
    return current;
}

std::optional<double>& inspected() {
    static std::optional<double> points;
    return points;
}

} // namespace

void SampleRenderer::inspectWith(Inspector given, std::optional<double> points) {
    inspector() = std::move(given);
    inspected() = points;
}

std::optional<double> SampleRenderer::inspectedPoints() {
    return inspected();
}

std::optional<std::string> SampleRenderer::write(QWidget& view, QSize size, const std::string& folder,
                                                 const std::string& name) {
    const std::string path = folder + "/" + name;
    // Shown off screen, so that layouts and style polish run as they do in a window.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    if (view.layout())
        view.layout()->activate();
    if (size.isEmpty()) {
        size = view.sizeHint().expandedTo(view.minimumSize()).boundedTo(view.maximumSize());
        // Wrapped texts need the height they take at the width the view gets.
        if (view.hasHeightForWidth())
            size.setHeight(std::max(size.height(), view.heightForWidth(size.width())));
    }
    view.resize(size);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    if (size.isEmpty())
        return "The view of " + path + " has no size.";
    if (inspector())
        inspector()(view, name);
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(view.palette().color(QPalette::Window));
    view.render(&image);
    view.hide();
    QImageWriter writer(QString::fromStdString(path), "png");
    if (!writer.write(image))
        return "Cannot write " + path + ": " + writer.errorString().toStdString();
    return std::nullopt;
}

QPalette SampleRenderer::dark() {
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x28, 0x28, 0x28), text(0xf2, 0xf2, 0xf2);
    const QColor muted(0x9a, 0x9a, 0x9a), button(0x32, 0x32, 0x32), highlight(0x3d, 0xd6, 0xb8);
    // Active and inactive get equal colours, so the picture does not depend on whether the view
    // has the focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, button);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, window);
        p.setColor(group, QPalette::Light, QColor(0x48, 0x48, 0x48));
        p.setColor(group, QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(group, QPalette::Mid, QColor(0x2c, 0x2c, 0x2c));
        p.setColor(group, QPalette::Dark, QColor(0x14, 0x14, 0x14));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Link, highlight);
    }
    // Disabled text is muted while its backgrounds stay the same, so only the text looks switched
    // off.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    return p;
}

QPalette SampleRenderer::light() {
    // Asks the style rather than the application, whose palette may have been replaced.
    return QApplication::style()->standardPalette();
}

QFont SampleRenderer::font(double points) {
    // Starts from the application's font at the time of the call, so only the size changes.
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    return f;
}

} // namespace lumaro
