/*
 * Defines the platform log category and a message handler that escapes control characters in every
 * message before passing it on. InstallLogEscaping puts EscapingHandler in front of the handler Qt
 * held before and keeps that one in g_next. EscapeControls copies the text only from its first
 * control character on.
 */
#include "platform/Log.h"

#include <algorithm>
#include <atomic>

namespace lq {

Q_LOGGING_CATEGORY(lcPlatform, "lq.platform")

namespace {

std::atomic<QtMessageHandler> g_next{nullptr};

void EscapingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler next = g_next.load()) next(type, context, EscapeControls(message));
}

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

QString EscapeControls(const QString& text, LineBreaks lineBreaks) {
    const auto plain = [lineBreaks](QChar c) {
        return !IsControl(c.unicode()) || c == u'\t' || (c == u'\n' && lineBreaks == LineBreaks::Keep);
    };
    const auto first = std::find_if_not(text.begin(), text.end(), plain);
    if (first == text.end()) return text;  // the usual case: nothing to write out

    QString out(text.begin(), first - text.begin());
    out.reserve(text.size() + 8);
    static const char kHex[] = "0123456789abcdef";
    // A control here is at most 0x9F, so two hex digits suffice: ESC (0x1B) gives kHex[1] and
    // kHex[11], written as \x1b.
    for (auto it = first; it != text.end(); ++it) {
        const char16_t c = it->unicode();
        if (plain(*it)) out += *it;
        else if (c == u'\n') out += QLatin1String("\\n");
        else if (c == u'\r') out += QLatin1String("\\r");
        else out += QLatin1String("\\x") + QLatin1Char(kHex[c >> 4]) + QLatin1Char(kHex[c & 0xF]);
    }
    return out;
}

QtMessageHandler InstallLogEscaping() {
    // Qt hands back its own default handler when none was installed before.
    const QtMessageHandler previous = qInstallMessageHandler(EscapingHandler);
    // Installing twice would otherwise make g_next point at EscapingHandler itself, so every
    // message would call it again without end.
    if (previous != EscapingHandler) g_next.store(previous);
    return previous;
}

}  // namespace lq
