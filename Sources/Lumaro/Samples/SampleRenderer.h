// Renders one view offscreen into a PNG file at twice its size in points, in the light or dark appearance.
#pragma once

#include <QFont>
#include <QPalette>
#include <QSize>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace lumaro {

struct SampleRenderer {
    SampleRenderer() = delete;

    /// Lays `view` out at `size` points (its own fitting size when empty) and writes `folder`/`name`; the
    /// failure's message names the file. The view is shown off screen while it is drawn.
    static std::optional<std::string> write(QWidget& view, QSize size, const std::string& folder,
                                            const std::string& name);

    /// Called with each view, laid out, before it is drawn; for checks of the samples. With `points`, every
    /// view is built with the system font at that size instead of its own.
    using Inspector = std::function<void(const QWidget& view, const std::string& name)>;
    static void inspectWith(Inspector inspector, std::optional<double> points = std::nullopt);
    /// The size `inspectWith` asked for.
    static std::optional<double> inspectedPoints();

    /// The palette views get when the desktop is dark.
    static QPalette dark();
    /// The palette of the light appearance.
    static QPalette light();
    /// The system font at `points`.
    static QFont font(double points);
};

} // namespace lumaro
