/*
 * Shows the program's message boxes through QMessageBox, or hands them to StderrPrompter when
 * CanShowBox refuses. MakeMessageBox builds the box with plain-text labels and a default button.
 * Show then runs the box modally and maps the pressed button onto MsgResult.
 */
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "ui/OutsideText.h"

namespace lq {
namespace {

// MsgIcon::None, and any value the switch does not list, gives a box without an icon.
QMessageBox::Icon BoxIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Warning: return QMessageBox::Warning;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::Question: return QMessageBox::Question;
        case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A message box needs widgets and must run on the application's own thread.
bool CanShowBox() {
    const QCoreApplication* app = QCoreApplication::instance();
    return HaveDisplay() && qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption, MsgIcon icon,
                                            MsgButtons buttons) {
    const bool yesNo = buttons == MsgButtons::YesNo;
    auto box = std::make_unique<QMessageBox>(BoxIcon(icon), caption, QString(),
                                             yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);  // before the text: it is never laid out as rich text
    box->setText(text);
    box->setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    // This reaches every QLabel child of the box, not only the one holding the main text.
    ShowLabelsAsPlainText(box.get());
    return box;
}

MsgResult QtPrompter::Show(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
    if (!CanShowBox()) return StderrPrompter().Show(text, caption, icon, buttons);
    const bool yesNo = buttons == MsgButtons::YesNo;
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, caption, icon, buttons);
    const int answer = box->exec();
    // An Ok box always answers Ok, whatever closed it. For Yes/No, any result other than Yes gives
    // No.
    if (!yesNo) return MsgResult::Ok;
    return answer == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

}  // namespace lq
