#pragma once
// Keeps a top-level window within the available area of its screen (see FitWindowToArea): at its
// creation, with the geometry of the settings file, and each time it is shown.
#include "core/Settings.h"

#include <QPoint>
#include <QSize>

class QScrollArea;
class QWidget;

namespace lq {

// Moves and resizes `window` to `wanted` (frame's top left corner, client size) fitted into the
// available area of the screen that holds that corner (the window's own screen when none does).
// The position is always set, 0,0 too, so that the window manager keeps it.
void PlaceOnScreen(QWidget& window, const WindowGeometry& wanted);
// The same with the geometry the window has now; for the windows' show events.
void KeepOnScreen(QWidget& window);
// A window that shows `content` in a scroll area whose bars are `bar` pixels thick: placed with
// its frame's corner at `corner` and the content's size, both fitted (FitScrolledWindowToArea).
// Where that size fits, the window keeps it (minimum and maximum); where it does not, the learner
// may resize the window within the area and scroll.
void PlaceScrolledOnScreen(QWidget& window, QPoint corner, QSize content, int bar);
// Scrolls `area` so that `control` (inside its content) is in sight with a margin: the whole of it
// where it fits, its top (left) edge where it is taller (wider) than the view, so that a list or a
// graph shows where it begins and what stands above it, not its far end.
void ScrollControlIntoSight(QScrollArea& area, const QWidget& control);

}  // namespace lq
