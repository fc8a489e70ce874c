#pragma once
// Text that stays readable under any desktop theme. The program gives some texts a colour of their
// own (the score in blue, the counts in navy, a red mark) and some fields a background of their own
// (the texts around the board, the typing edits). On a dark theme a colour chosen for a light
// window vanishes into the background, and the theme's light text vanishes on a fixed light field.
// So: where the program fixes a background it fixes the text colour on it too, and a text colour
// of its own on the theme's background is kept where it reads well and otherwise made lighter or
// darker (same hue) until it does.
#include <QColor>

class QWidget;

namespace lq {

// The contrast ratio of two colours (WCAG 2: relative luminances (L1 + 0.05) / (L2 + 0.05), the
// lighter one on top): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// The contrast a text needs against its background: 4.5, or 3 for large text (at least 24 pixels,
// or 18.67 pixels in bold), as WCAG's level AA asks.
double NeededContrast(int fontPixels, bool bold);

// `wanted` when it reaches `minimum` against `background`; otherwise the colour of the same hue
// made lighter (on a dark background) or darker (on a light one) just far enough; black or white
// when even that does not reach it.
QColor ReadableOn(const QColor& wanted, const QColor& background, double minimum = 4.5);

// Shows the widget's text in `wanted` made readable (ReadableOn, with the widget's font's need)
// on the theme's window colour (or the widget's own background, ShowFieldIn), now and again
// whenever the application's palette changes. An invalid colour gives the theme's own text colour.
// The colours go into the widget's palette; a style sheet the widget had is dropped.
// `minimum` overrides the font's need (0: by the font).
void ShowTextIn(QWidget* widget, const QColor& wanted, double minimum = 0.0);

// A field with a background of its own: `background` behind a black text, in the palette roles the
// widget paints its background and text with (the selection keeps the theme's colours, which are
// made for each other); kept so across theme switches. A style sheet the widget had is dropped.
void ShowFieldIn(QWidget* widget, const QColor& background);

}  // namespace lq
