/*
 * Sets up the About tab from its designer form and keeps its version label and its link label up
 * to date. The constructor styles four labels and makes Label4 show only the host of kSiteAddress.
 * A left-button release on Label4 is caught by the event filter and opens the full address through
 * the opener. OnShow writes the stored four-part version into Label5. CompiledVersion builds that
 * version from the two 32-bit words GetFileVersion returns.
 */
#include "ui/AboutPage.h"

#include <QDesktopServices>
#include <QMouseEvent>

#include "core/FileVersion.h"
#include "ui/ReadableText.h"
#include "ui_TabSheet6.h"

namespace lq {
namespace {

// An invalid colour, such as a default QColor(), changes only the font and leaves the label's text
// colour as it is.
void SetLabelFont(QLabel* label, int pixels, const QColor& color, bool underline = false) {
    QFont f = label->font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setUnderline(underline);
    label->setFont(f);
    if (color.isValid()) ShowTextIn(label, color);
}

}  // namespace

ProgramVersion CompiledVersion() {
    // The high 16 bits of each word give the first part and the low 16 bits the second. For
    // example, ms 0x00020003 and ls 0x00040005 give 2.3.4.5.
    uint32_t ms = 0, ls = 0;
    GetFileVersion("lindquest", ms, ls);
    return {static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF), static_cast<int>(ls >> 16),
            static_cast<int>(ls & 0xFFFF)};
}

void DesktopUrlOpener::Open(const QUrl& url) { QDesktopServices::openUrl(url); }

// A null opener falls back to the desktop_ member, so opener_ is never null.
AboutPage::AboutPage(QWidget* tabSheet, UrlOpener* opener, ProgramVersion version)
    : ui_(std::make_unique<Ui::TabSheet6>()), opener_(opener ? opener : &desktop_), version_(version) {
    ui_->setupUi(tabSheet);
    SetLabelFont(ui_->Label5, 24, QColor(0, 0, 128));
    SetLabelFont(ui_->Label12, 15, QColor());
    SetLabelFont(ui_->Label13, 15, QColor());
    SetLabelFont(ui_->Label4, 24, QColor(128, 0, 0), true);
    // The label shows only the host, while a click opens the whole address.
    ui_->Label4->setText(QUrl(QString::fromLatin1(kSiteAddress)).host());
    ui_->Label4->installEventFilter(this);
}

AboutPage::~AboutPage() = default;

QLabel* AboutPage::VersionLabel() const { return ui_->Label5; }

void AboutPage::OnShow() {
    ui_->Label5->setText(QStringLiteral("Lindquest %1.%2.%3.%4")
                             .arg(version_.Major)
                             .arg(version_.Minor)
                             .arg(version_.Patch)
                             .arg(version_.Tweak));
}

void AboutPage::Label4Click() { opener_->Open(QUrl(QString::fromLatin1(kSiteAddress))); }

bool AboutPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->Label4 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label4Click();
        // Returning true consumes the release so the label does nothing more with it. All other
        // events go on to Page.
        return true;
    }
    return Page::eventFilter(watched, event);
}

}  // namespace lq
