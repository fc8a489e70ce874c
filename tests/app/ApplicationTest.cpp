#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <cstdlib>

#include "app/Application.h"
#include "platform/VectorState.h"
#include "tests/support/PaintedVectorState.h"

namespace lq {
namespace {

// Paints (an image filled as a backing store is) when it gets an event; records what it saw.
class Painter final : public QObject {
public:
    bool leftInUse = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        leftInUse = test::LeaveVectorStateAsPaintingDoes();
        return true;
    }
};

TEST(Application, AnEventThatPaintsLeavesTheVectorStateClear) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "lindquest";
    char* argv[] = {name, nullptr};
    Application app(argc, argv);
    Painter painter;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&painter, &event);
    if (!painter.leftInUse) GTEST_SKIP() << "the processor does not report the state, or Qt left it clear";
    EXPECT_FALSE(UpperVectorStateInUse());
}

}  // namespace
}  // namespace lq
