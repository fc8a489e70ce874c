#pragma once
// The processor's vector state as a paint of Qt leaves it (see platform/VectorState.h): an image
// filled by Qt's AVX2 fill. True when the state is then marked in use; false where the processor
// does not report it or Qt does not take that road (the tests that need it skip then).
#include <QImage>

#include "platform/VectorState.h"

namespace lq::test {

inline bool LeaveVectorStateAsPaintingDoes() {
    QImage image(64, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff336699u);
    return UpperVectorStateInUse();
}

}  // namespace lq::test
