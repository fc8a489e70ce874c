/*
 * Checks that ClearUpperVectorState leaves the state unused, both at the start and after the
 * helper reproduces what Qt's image painting leaves, skipping when it cannot.
 */
#include <gtest/gtest.h>

#include "platform/VectorState.h"
#include "tests/support/PaintedVectorState.h"

namespace lq {
namespace {

TEST(VectorState, ClearingUndoesWhatQtsImageFillLeaves) {
    ClearUpperVectorState();
    EXPECT_FALSE(UpperVectorStateInUse());
    if (!test::LeaveVectorStateAsPaintingDoes()) GTEST_SKIP() << "the processor does not report the state, or Qt left it clear";
    ClearUpperVectorState();
    EXPECT_FALSE(UpperVectorStateInUse());
}

}  // namespace
}  // namespace lq
