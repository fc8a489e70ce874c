#pragma once
// Off-screen pictures as sharp as the screen they are shown on: a picture of a widget's logical
// size holds that size times the screen's device pixel ratio in pixels, and is drawn on with a
// painter in the widget's logical pixels (Qt scales), so layout, hit tests and snapping stay in
// logical pixels at every scale.
#include <QImage>
#include <QSize>
#include <algorithm>
#include <cmath>

namespace lq {

// The pixels of a picture of `logical` size at `ratio` (each side rounded up, so that it covers
// the widget, and at most Qt's largest widget side).
inline QSize DevicePixels(QSize logical, qreal ratio) {
    if (!(ratio > 0.0)) ratio = 1.0;
    const auto side = [ratio](int n) {
        return static_cast<int>(std::clamp(std::ceil(n * ratio - 1e-9), 0.0, 16777215.0));
    };
    return {side(logical.width()), side(logical.height())};
}

// An RGB32 picture of `pixels` (its own pixels) shown at `ratio`.
inline QImage ImageOfPixels(QSize pixels, qreal ratio) {
    QImage image(pixels, QImage::Format_RGB32);
    if (!image.isNull()) image.setDevicePixelRatio(ratio > 0.0 ? ratio : 1.0);
    return image;
}

// An RGB32 picture of `logical` size at `ratio`.
inline QImage DeviceImage(QSize logical, qreal ratio) { return ImageOfPixels(DevicePixels(logical, ratio), ratio); }

// One logical pixel in a picture's own pixels at `ratio`, for strokes and frames that keep their
// logical thickness: at least one.
inline int DevicePen(qreal ratio) { return std::max(1, static_cast<int>(std::lround(ratio))); }

// The picture's size in logical pixels, rounded down to whole pixels.
inline QSize LogicalSize(const QImage& image) {
    const QSizeF s = image.deviceIndependentSize();
    return {static_cast<int>(s.width() + 1e-9), static_cast<int>(s.height() + 1e-9)};
}

}  // namespace lq
