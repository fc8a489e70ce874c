#pragma once
// The log category of the operating-system services, "lq.platform".
// Its messages are turned on and off like any Qt category's, for example with
// QT_LOGGING_RULES="lq.platform.debug=true"; every level is on by default.
//
// Log lines carry outside text (a module's file name, a database message): the process's message
// handler (InstallLogEscaping) writes its control characters out, so that no text can set a
// terminal's title or colours, or start a line of its own.
#include <QLoggingCategory>
#include <QString>

namespace lq {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

enum class LineBreaks { Escape, Keep };

// `text` with its control characters written out: a line break as \n (unless kept), a carriage
// return as \r, the other C0 and C1 control characters and DEL as \xHH. Tabs and every printable
// character (Cyrillic, the whole of Unicode beyond the controls) stay as they are.
QString EscapeControls(const QString& text, LineBreaks lineBreaks = LineBreaks::Escape);

// Makes every message of the process (ours under the lq.* categories, and Qt's own) go through
// EscapeControls before the handler installed before it (Qt's: standard error or the journal).
// Called first thing in main(); returns the handler it put itself in front of.
QtMessageHandler InstallLogEscaping();

}  // namespace lq
