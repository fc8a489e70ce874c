/*
 * Builds the Setting tab from its generated form and wires each option control straight into the
 * shared CommonSettings, so every edit is stored at once; with no settings object the handlers
 * store nothing. Module-list and sound-check buttons are only forwarded as signals. OnShow refills
 * the controls and recounts the sounds table, while ShowStartupSettings sets the radio groups once
 * after loading.
 */
#include "ui/SettingPage.h"

#include <QStyle>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/Database.h"
#include "core/Settings.h"
#include "pages/SettingValues.h"
#include "platform/Cp1251.h"
#include "ui/RowKeys.h"
#include "ui_TabSheet5.h"

namespace lq {
namespace {

// Dynamic property that keeps each sound-check button's designed tooltip, so a disabled reason can
// be appended to it and later removed.
const char* const kHintProperty = "lqHint";

void SetTextIfDifferent(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);  // a different text runs the change handler
}

}  // namespace

SettingPage::SettingPage(QWidget* tabSheet, const AppContext& ctx)
    : ctx_(ctx), ui_(std::make_unique<Ui::TabSheet5>()) {
    ui_->setupUi(tabSheet);
    Ui::TabSheet5& u = *ui_;
    QIcon trash = tabSheet->style()->standardIcon(QStyle::SP_TrashIcon);
    if (trash.isNull()) trash = tabSheet->style()->standardIcon(QStyle::SP_DialogDiscardButton);
    u.DelModuleBtn->setIcon(trash);

    CommonSettings* s = ctx_.settings;
    // Parsed text goes straight into the settings; AddTimeSnd is written through store(), the
    // other fields by plain assignment.
    connect(u.AddSoundTimeED, &QLineEdit::textChanged, this, [s](const QString& t) {
        if (s) s->AddTimeSnd.store(ParseAddTimeSnd(ToCp1251(t)));
    });
    connect(u.InputAfterGAED, &QLineEdit::textChanged, this, [s](const QString& t) {
        if (s) s->InputAfter = ParseInputAfter(ToCp1251(t));
    });
    // Only the button being switched on writes FirstSPos, so the other button's toggled(false)
    // changes nothing.
    connect(u.FspRB_B, &QRadioButton::toggled, this, [s](bool on) {
        if (on && s) s->FirstSPos = 0;
    });
    connect(u.FspRB_R, &QRadioButton::toggled, this, [s](bool on) {
        if (on && s) s->FirstSPos = 1;
    });
    connect(u.DoInputCB, &QCheckBox::toggled, this, [s](bool on) {
        if (s) s->DoInpWords = on ? 1 : 0;
    });
    connect(u.ShowNxtSntCB, &QCheckBox::toggled, this, [s](bool on) {
        if (s) s->ShowNxtSnt = on ? 1 : 0;
    });
    // Besides the setting, the Learn page's free-word edit is told through the switch given to
    // SetFreeWordSwitch; before one is set, only the setting changes.
    connect(u.DoAddIptWrCB, &QCheckBox::toggled, this, [this, s](bool on) {
        if (s) s->DoAddInpWr = on ? 1 : 0;
        if (freeWordSwitch_) freeWordSwitch_(on);
    });
    // The three translator buttons share TranslatorClicked, which tells them apart by pointer;
    // only the button turned on calls it.
    for (QRadioButton* rb : {u.WW_RB, u.Ln_RB, u.QV_RB}) {
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
            if (on) TranslatorClicked(rb);
        });
    }

    connect(u.AddItemsBtn, &QPushButton::clicked, this, &SettingPage::AddItemsClicked);
    connect(u.BitBtn1, &QPushButton::clicked, this, &SettingPage::ImportOldDataClicked);
    connect(u.SpeedButton6, &QToolButton::clicked, this, &SettingPage::SelectAllModulesClicked);
    connect(u.SpeedButton7, &QToolButton::clicked, this, &SettingPage::UnselectAllModulesClicked);
    connect(u.DelModuleBtn, &QToolButton::clicked, this, &SettingPage::DeleteModuleClicked);
    // A double click on an empty area gives an invalid index and emits nothing.
    connect(u.ModulList, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit ModuleListDoubleClicked(index.row());
    });
    // The keyboard route emits the same signal with the current row, which the row-key filter only
    // acts on when it is valid.
    ActOnRowKeys(u.ModulList, [this] { emit ModuleListDoubleClicked(ui_->ModulList->currentIndex().row()); });
    connect(u.SpeedButton5, &QToolButton::clicked, this, &SettingPage::SoundCheckVariablesClicked);
    connect(u.SpeedButton2, &QToolButton::clicked, this, &SettingPage::SoundCheckSound1Clicked);
    connect(u.SpeedButton4, &QToolButton::clicked, this, &SettingPage::SoundCheckSound2Clicked);

    // The designed tooltips are saved before SetSoundCheckAvailable(false) rewrites them, so the
    // reason can be stripped again later.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{u.SpeedButton5, u.SpeedButton2, u.SpeedButton4})
        b->setProperty(kHintProperty, b->toolTip());
    SetSoundCheckAvailable(false);
    u.SpeedButton8->setVisible(false);
}

SettingPage::~SettingPage() = default;

QPlainTextEdit* SettingPage::SoundCheckMemo() const { return ui_->Memo1; }

QTableView* SettingPage::ModuleList() const { return ui_->ModulList; }

// An enabled button gets back its saved tooltip alone; a disabled one gets it followed by the
// reason on a new line, or just the reason when it had none.
void SettingPage::SetAvailable(QAbstractButton* button, bool available, const QString& reason) {
    button->setEnabled(available);
    const QString hint = button->property(kHintProperty).toString();
    if (available) button->setToolTip(hint);
    else button->setToolTip(hint.isEmpty() ? reason : hint + QLatin1Char('\n') + reason);
}

void SettingPage::SetSoundCheckAvailable(bool available) {
    const QString why = QStringLiteral("The sound check is not available in this build.");
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ui_->SpeedButton5, ui_->SpeedButton2, ui_->SpeedButton4})
        SetAvailable(b, available, why);
}

void SettingPage::TranslatorClicked(QObject* sender) {
    if (!ctx_.settings) return;
    if (sender == ui_->WW_RB) ctx_.settings->Translater = kTranslaterWordWeb;
    else if (sender == ui_->Ln_RB) ctx_.settings->Translater = kTranslaterLingvo;
    else if (sender == ui_->QV_RB) ctx_.settings->Translater = kTranslaterLibrary;
}

// Checking a button fires its toggled handler, which writes the same value back; a Translater or
// FirstSPos outside the known values leaves the buttons as they are.
void SettingPage::ShowStartupSettings() {
    if (!ctx_.settings) return;
    const CommonSettings& s = *ctx_.settings;
    if (s.Translater == kTranslaterWordWeb) ui_->WW_RB->setChecked(true);
    else if (s.Translater == kTranslaterLingvo) ui_->Ln_RB->setChecked(true);
    else if (s.Translater == kTranslaterLibrary) ui_->QV_RB->setChecked(true);
    if (s.FirstSPos == 0) ui_->FspRB_B->setChecked(true);
    else if (s.FirstSPos == 1) ui_->FspRB_R->setChecked(true);
}

void SettingPage::OnShow() {
    Ui::TabSheet5& u = *ui_;
    if (CommonSettings* s = ctx_.settings) {
        u.DoInputCB->setChecked(s->DoInpWords != 0);
        SetTextIfDifferent(u.InputAfterGAED, QString::number(s->InputAfter));
        SetTextIfDifferent(u.AddSoundTimeED, QString::fromLatin1(FormatAddTimeSnd(s->AddTimeSnd.load()).c_str()));
        u.ShowNxtSntCB->setChecked(s->ShowNxtSnt != 0);
        u.DoAddIptWrCB->setChecked(s->DoAddInpWr != 0);
    }
    u.Memo1->clear();
    // CountResult is zeroed first so that a query that fills nothing gives 0 rows; with no
    // database or row the previous count is kept and emitted again.
    if (ctx_.db && ctx_.row) {
        ctx_.row->CountResult = 0;
        ctx_.db->Query("SELECT count(*) FROM sounds;", *ctx_.row);
        moduleRows_ = ctx_.row->CountResult;
    }
    emit ModuleRowCountChanged(moduleRows_);
    u.SpeedButton8->setVisible(ctx_.env && ctx_.env->DebugMode);
}

}  // namespace lq
