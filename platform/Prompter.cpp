/*
 * Keeps the process-wide prompter in an atomic pointer, with a static StderrPrompter used whenever
 * none is set, and tells whether widgets can be shown. StderrPrompter writes the escaped message
 * to standard error and returns the default answer.
 */
#include "platform/Prompter.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdio>

#include "platform/Log.h"

namespace lq {
namespace {

std::atomic<Prompter*> g_prompter{nullptr};

}  // namespace

MsgResult StderrPrompter::Show(const QString& text, const QString& caption, MsgIcon, MsgButtons buttons) {
    // The text may name outside things (a module's file): its control characters are written
    // out, its line breaks kept.
    const QByteArray line =
        (EscapeControls(caption + QStringLiteral(": ") + text, LineBreaks::Keep) + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    // With nobody to answer, a yes/no question gets No and any other question Ok.
    return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
}

Prompter& AppPrompter() {
    static StderrPrompter fallback;
    Prompter* p = g_prompter.load();
    return p ? *p : fallback;
}

void SetAppPrompter(Prompter* prompter) { g_prompter.store(prompter); }

bool HaveDisplay() {
    // A plain QCoreApplication, or no application at all, cannot show widgets.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace lq
