// The darkest pixel of a picture, for tests that tell drawn ink from a faded or missing one.
#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>

namespace lumaro::test {

/// The least lightness (0-255) of any pixel of `image`.
inline int darkest(const QImage& image) {
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, QColor(image.pixel(x, y)).lightness());
    return least;
}

} // namespace lumaro::test
