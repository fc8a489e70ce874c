#pragma once
// Texts that come from outside the program (a module's sentences, comments and file names, the
// database, the settings file, the sound device's errors) are shown as they are: a label left at
// Qt's automatic format would render a text that looks like HTML as HTML, and an <img> in it
// would make Qt open whatever file it names (a named pipe hangs the window).
class QWidget;

namespace lq {

// Every QLabel of `window` (the window itself included) shows its text as plain text. Each of
// the program's windows calls it once its widgets are made; the message boxes set their own.
void ShowLabelsAsPlainText(QWidget* window);

}  // namespace lq
