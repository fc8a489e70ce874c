#pragma once
// The core tests' lesson database and clock (FixedClock, from the app fixture).
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "tests/support/AppFixture.h"
#include "tests/support/LessonDb.h"

namespace lq::test {

inline DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s, 0});
}

// The lesson database of the core tests.
using CoreTestDb = LessonDb;

}  // namespace lq::test
