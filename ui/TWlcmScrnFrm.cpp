/*
 * The start-up welcome window. Open creates it, sets the version label and the first status line,
 * and shows it centred at once. The start-up then reports progress with AddStatusLine and ends it
 * with Finish. Each change repaints at once, so the window stays current while start-up work
 * blocks the event loop. Closing is refused unless Finish started it, and the OK button stays
 * hidden and disabled.
 */
#include "ui/TWlcmScrnFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>

#include "core/FileVersion.h"
#include "platform/Prompter.h"
#include "ui/ReadableText.h"
#include "ui/OutsideText.h"
#include "ui/WidgetFonts.h"
#include "ui_WlcmScrnFrm.h"

namespace lq {

QString ProgramVersionText() {
    return QString::fromStdString(FileVersionText());
}

// Qt::CustomizeWindowHint with only WindowTitleHint gives a title bar without the system close and
// minimise buttons, and the window stays on top of the others.
TWlcmScrnFrm::TWlcmScrnFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::WlcmScrnFrm>()) {
    ui_->setupUi(this);
    SetFontPixels(this, 11);
    SetFontPixels(ui_->Label5, 24);
    SetFontPixels(ui_->VersionLbl, 24);
    for (QWidget* l : {static_cast<QWidget*>(ui_->Label5), static_cast<QWidget*>(ui_->VersionLbl)})
        ShowTextIn(l, QColor(0, 0, 128));  // navy
    SetFontPixels(ui_->StatusMem, 11);
    ShowLabelsAsPlainText(this);
    ui_->OkBtn->hide();
    ui_->OkBtn->setEnabled(false);
    connect(ui_->OkBtn, &QPushButton::clicked, this, &TWlcmScrnFrm::OkBtnClick);
    // The fixed size is set before any ShowNow, which centres the window using width() and
    // height().
    setFixedSize(335, 193);
}

TWlcmScrnFrm::~TWlcmScrnFrm() = default;

std::unique_ptr<TWlcmScrnFrm> TWlcmScrnFrm::Open() {
    auto w = std::make_unique<TWlcmScrnFrm>();
    w->ClearStatus();
    w->SetVersionText(ProgramVersionText());
    w->ui_->StatusMem->appendPlainText(QString::fromLatin1(kStatusOpeningFiles));
    w->ShowNow();
    return w;
}

void TWlcmScrnFrm::ClearStatus() { ui_->StatusMem->clear(); }

void TWlcmScrnFrm::SetVersionText(const QString& text) { ui_->VersionLbl->setText(text); }

void TWlcmScrnFrm::AddStatusLine(const QString& line) {
    ui_->StatusMem->appendPlainText(line);
    // repaint() paints synchronously, so the new line shows even if the caller does not return to
    // the event loop.
    repaint();
}

void TWlcmScrnFrm::ShowNow() {
    // Only the first showing centres the window, so later calls leave a moved window where it is.
    const bool first = !isVisible();
    if (first) {
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    show();
    if (HaveDisplay()) raise();  // the offscreen platform has no stacking order
    // A window that has just been mapped needs the event loop once before it can paint.
    if (first) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TWlcmScrnFrm::Finish() {
    closing_ = true;
    close();
}

QString TWlcmScrnFrm::StatusText() const { return ui_->StatusMem->toPlainText(); }

void TWlcmScrnFrm::OkBtnClick() { Finish(); }

void TWlcmScrnFrm::closeEvent(QCloseEvent* event) {
    // closing_ is set only by Finish (and so by OkBtnClick), so any other close request is
    // ignored.
    if (closing_) event->accept();
    else event->ignore();
}

}  // namespace lq
