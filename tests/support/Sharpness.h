#pragma once
// Pictures drawn at a device pixel ratio of 2: a picture merely scaled up from one of its logical
// size is made of uniform 2 x 2 blocks; one drawn at its own resolution (text, slanted strokes) is
// not.
#include <QImage>
#include <QRect>

namespace lq::test {

// The 2 x 2 blocks within `area` (device pixels, even corner) whose four pixels are not all one
// colour.
inline int MixedBlocks(const QImage& image, QRect area) {
    int mixed = 0;
    for (int y = area.top(); y + 1 <= area.bottom() && y + 1 < image.height(); y += 2)
        for (int x = area.left(); x + 1 <= area.right() && x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p) ++mixed;
        }
    return mixed;
}

// `sharp` (at ratio 2) shows `plain` (ratio 1) pixel for pixel outside `except` (logical pixels):
// each logical pixel's 2 x 2 block has its colour.
inline bool SameOutside(const QImage& sharp, const QImage& plain, const QRect& except) {
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (except.contains(x, y)) continue;
            const QRgb p = plain.pixel(x, y);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (sharp.pixel(2 * x + dx, 2 * y + dy) != p) return false;
        }
    return true;
}

}  // namespace lq::test
