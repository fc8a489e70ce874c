/*
 * Lays out the current sentence on the Learn tab and turns the learner's mouse, typing and keys
 * into board actions. PrepareCurrentItem reads the items2 row for CurrentItemId through the shared
 * row store. It lets SentenceLayout fill board_, sets the texts around the board, and sizes one
 * typing edit for each typed-word tile. DrawWorkPlace draws the tiles into workBitmap_, which
 * WorkPlace shows, and moves the edits onto their tiles. tiles_ calls back for the sentence text,
 * the edits' texts, repaints and the solved state, and the main window is reached only through
 * hooks_. The state, settings, row and db in ctx_ are shared with the rest of the program.
 */
#include "ui/LearnPage.h"

#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/BusyWait.h"
#include "core/CurrentRow.h"
#include "core/Database.h"
#include "core/Score.h"
#include "core/Settings.h"
#include "core/Words.h"
#include "learn/SentenceLayout.h"
#include "learn/Shortcuts.h"
#include "pages/SettingValues.h"
#include "platform/Cp1251.h"
#include "platform/Fonts.h"
#include "platform/HiDpi.h"
#include "platform/Prompter.h"
#include "ui/Log.h"
#include "ui/ReadableText.h"
#include "ui/ScoreLabels.h"
#include "ui/WorkPlace.h"
#include "ui_TabSheet1.h"

namespace lq {
namespace {

inline constexpr uint32_t kSentenceTextColor = 0xDCDCDC;  // background of the texts around the board
inline constexpr int kTypingFontPixels = 21;
inline constexpr int kSentenceFontPixels = 16;

inline constexpr uint32_t kTypingEditColor = 0xFFFF00;    // aqua, as the typing edits are laid out
inline constexpr uint32_t kScoreColor = 0xFF0000;         // blue
inline constexpr uint32_t kNewSentenceColor = 0x0000FF;   // red

// Auto-fill makes the widget paint its palette background; a label does not do so by default.
void SetBackground(QWidget* w, uint32_t bgr) {
    ShowFieldIn(w, BgrColor(bgr));
    w->setAutoFillBackground(true);
}

}  // namespace

LearnPage::LearnPage(QWidget* tabSheet, const AppContext& ctx, SentenceBoard& board)
    : ctx_(ctx),
      board_(board),
      tab_(tabSheet),
      ui_(std::make_unique<Ui::TabSheet1>()),
      tiles_(board, kBoardWidth, kBoardHeight) {
    ui_->setupUi(tab_);
    scoreLabels_ = std::make_unique<ScoreLabels>(ui_->ScoreLbl, ui_->Score2Lbl, ui_->DaysLeftLbl);
    // Index k of typingEdits_ is the k used by a tile's InputEdit and by ActiveTypingEdit.
    // InpWrdED0 is the separate free-word edit.
    typingEdits_ = {ui_->InpWrdED1, ui_->InpWrdED2, ui_->InpWrdED3};

    boardFont_ = TahomaPoints(14);
    // The metrics come from the same font the board is drawn with, so laid-out widths match the
    // drawn tiles.
    metrics_ = std::make_unique<FontTextMetrics>(boardFont_);
    for (QLineEdit* e : {static_cast<QLineEdit*>(ui_->InpWrdED0), static_cast<QLineEdit*>(ui_->InpWrdED1),
                         static_cast<QLineEdit*>(ui_->InpWrdED2), static_cast<QLineEdit*>(ui_->InpWrdED3)})
        e->setFont(TahomaPixels(kTypingFontPixels));
    for (QLineEdit* e : {static_cast<QLineEdit*>(ui_->InpWrdED0), static_cast<QLineEdit*>(ui_->InpWrdED1),
                         static_cast<QLineEdit*>(ui_->InpWrdED2), static_cast<QLineEdit*>(ui_->InpWrdED3)})
        ShowFieldIn(e, BgrColor(kTypingEditColor));
    // The mark of a new sentence is a signal in large letters: 3:1 is its need (and the red's on a
    // light grey window).
    ShowTextIn(ui_->Label1, BgrColor(kNewSentenceColor), 3.0);
    for (QLabel* l : {ui_->ScoreLbl, ui_->Score2Lbl, ui_->DaysLeftLbl}) ShowTextIn(l, BgrColor(kScoreColor));
    for (QLabel* l : {static_cast<QLabel*>(ui_->BeforeText), ui_->AfterText}) {
        l->setFont(TahomaPixels(kSentenceFontPixels));
        // Plain text makes a sentence's texts show letter for letter, even when they look like
        // markup.
        l->setTextFormat(Qt::PlainText);
    }
    ui_->WorkPlace->setFixedSize(kBoardWidth, kBoardHeight);
    // WorkPlace keeps a pointer to workBitmap_. The bitmap is reassigned in place, so the pointer
    // stays valid when it is made again.
    ui_->WorkPlace->SetImage(&workBitmap_);

    // tiles_ reads the sentence again through RereadSentence. It reads edit k's text only for k
    // from 0 to 2, and gives an empty string otherwise.
    tiles_.SentenceSource = [this] { return RereadSentence(); };
    tiles_.EditText = [this](int k) {
        return k >= 0 && k < 3 ? ToCp1251(typingEdits_[static_cast<size_t>(k)]->text()) : std::string();
    };
    tiles_.Repaint = [this] { DrawWorkPlace(); };
    tiles_.SolveResult = [this](bool solved) { SetSolved(solved); };

    connect(ui_->WorkPlace, &WorkPlace::MouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers m, QPoint p) { WorkPlaceMouseMove(b, m, p.x(), p.y()); });
    connect(ui_->WorkPlace, &WorkPlace::MouseReleased, this,
            [this](Qt::MouseButton b, QPoint) { WorkPlaceMouseUp(b); });
    connect(ui_->WorkPlace, &WorkPlace::DoubleClicked, this, [this] { WorkPlaceDblClick(); });
    // Shown on a screen of another scale: the board is drawn anew at its resolution.
    connect(ui_->WorkPlace, &WorkPlace::ResolutionChanged, this, [this] { DrawWorkPlace(); }, Qt::DirectConnection);
    for (TypingEdit* e : typingEdits_) {
        e->installEventFilter(this);
        // Any change in a typing edit drops the tile currently selected.
        connect(e, &QLineEdit::textChanged, this, [this] { InpWrdED1Change(); });
    }
    connect(ui_->InpWrdED0, &QLineEdit::textChanged, this, [this] { InpWrdED0Change(); });
    connect(ui_->NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
    connect(ui_->ShowAns, &QToolButton::clicked, this, [this] { ShowAnsClick(); });
    connect(ui_->BeforeText, &ClickLabel::DoubleClicked, this, [this] { BeforeTextDblClick(); });
    connect(ui_->ImagesViewBtn, &QToolButton::toggled, this, [this](bool on) {
        if (hooks_.ShowPictures) hooks_.ShowPictures(on);
    });
    connect(ui_->ComentViewBtn, &QToolButton::toggled, this, [this](bool on) {
        if (hooks_.ShowComments) hooks_.ShowComments(on);
    });
    connect(ui_->SpeedButton3, &QToolButton::clicked, this, [this] {
        if (hooks_.OpenRecorder) hooks_.OpenRecorder();
    });
    // The combo's index is mapped to PlayDelay. ShowPlayDelay blocks this signal, so showing the
    // stored value does not write it back.
    connect(ui_->ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (ctx_.settings) ctx_.settings->PlayDelay = PlayDelayForIndex(index);
    });
}

LearnPage::~LearnPage() = default;

void LearnPage::SetTextColors() {
    SetBackground(ui_->BeforeText, kSentenceTextColor);
    SetBackground(ui_->AfterText, kSentenceTextColor);
}

void LearnPage::CreateWorkBitmap() {
    // The bitmap is at least as tall as the tab, which can make it taller than the board.
    const int height = std::max(tab_->height(), ui_->WorkPlace->height());
    workBitmap_ = DeviceImage(QSize(ui_->WorkPlace->width(), height), ui_->WorkPlace->devicePixelRatioF());
    workBitmap_.fill(BgrColor(kBoardColor));
}

void LearnPage::ShowPlayDelay(uint32_t playDelay) {
    const QSignalBlocker block(ui_->ComboBox1);
    ui_->ComboBox1->setCurrentIndex(PlayDelayIndex(playDelay));
}

void LearnPage::ParkTypingEdits() {
    // An x of -100 puts each edit off the left edge while keeping its y. DrawWorkPlace moves only
    // the edits that have tiles back onto the board.
    for (TypingEdit* e : typingEdits_) e->move(-100, e->y());
}

void LearnPage::OnShow() {
    learnPageVisible_ = true;
    // Nothing is laid out when the database has no items, but the score is shown either way.
    if (ctx_.state->ItemCount > 0) PrepareCurrentItem();
    scoreLabels_->ShowScore(ctx_.state->Score);
}

void LearnPage::OnHide() {
    learnPageVisible_ = false;
    if (hooks_.HideTranslation) hooks_.HideTranslation();
}

std::string LearnPage::RereadSentence() {
    // Read again at every keystroke and placed tile: while another program holds the file the
    // board goes on at once with the sentence it laid out, rather than holding the window.
    BusyBudget budget(kRereadWaitMs);
    const OperationWait wait(*ctx_.db, budget);
    const SqlResult read =
        ctx_.db->QueryCached("SELECT * FROM items2 WHERE ididnt=?;", {ctx_.state->CurrentItemId}, *ctx_.row);
    // When the read fails, the text the board was laid out with is returned, so the tiles stay
    // consistent.
    return read.ok() ? ctx_.row->stract : board_.SentenceText;
}

void LearnPage::PrepareCurrentItem() {
    LearnState& state = *ctx_.state;
    const CommonSettings& settings = *ctx_.settings;
    CurrentRow& row = *ctx_.row;
    const SqlResult read = ctx_.db->QueryCached("SELECT * FROM items2 WHERE ididnt=?;", {state.CurrentItemId}, row);
    // A failed read keeps the board only for the item already laid out. For any other item, the
    // layout goes on with whatever the row store holds.
    if (!read.ok() && state.CurrentItemId == lastLaidOutItem_) {
        // Another program holds the file: the board keeps the sentence as it is laid out rather
        // than being laid out again from another row's texts.
        qCInfo(lcUi, "The sentence stays as laid out: %s", read.message.c_str());
        return;
    }

    // The options are copied from the settings at each layout, so a changed setting takes effect
    // at the next sentence.
    LayoutOptions options;
    options.InputAfter = settings.InputAfter;
    options.DoInpWords = settings.DoInpWords;
    options.ShowNxtSnt = settings.ShowNxtSnt;
    options.FirstSPos = settings.FirstSPos;
    options.DoAddInpWr = settings.DoAddInpWr;
    options.DebugMode = ctx_.env && ctx_.env->DebugMode;
    options.LastNextTime = state.LastNextTime;
    options.BoardWidth = tiles_.Width();
    options.BoardHeight = tiles_.Height();
    // Word lookups use their own row so they do not overwrite ctx_.row, which holds the sentence
    // being laid out.
    CurrentRow statRow;
    const WordStatLookup lookup = [this, &statRow](const std::string& w, int& istate, int& icount) {
        return LookupWordStat(*ctx_.db, statRow, w, istate, icount);
    };
    const SentenceLayout layout(*metrics_, *ctx_.rng);
    const LayoutResult result = layout.Prepare(row, options, lookup, board_, state.DebugLines);

    ui_->Label1->setVisible(result.NewSentenceMark);
    ui_->BeforeText->setText(FromCp1251(result.BeforeText));
    ui_->AfterText->setVisible(result.AfterVisible);
    ui_->AfterText->setText(FromCp1251(result.AfterText));
    if (hooks_.ShowComment) hooks_.ShowComment(result.Comment);

    // Signals are blocked so clearing the edits does not fire textChanged, which would drop the
    // selected tile.
    for (TypingEdit* e : typingEdits_) {
        const QSignalBlocker block(e);
        e->hide();
        e->clear();
    }
    // The k-th edit covers the k-th typed tile; it is sized here and positioned in DrawWorkPlace.
    // There are only three edits, one for each typed word.
    for (int k = 0; k < board_.TypedWordCount(); ++k) {
        const WordTile& t = board_.WordTiles[static_cast<size_t>(board_.TypedWordTiles[static_cast<size_t>(k)])];
        TypingEdit* e = typingEdits_[static_cast<size_t>(k)];
        e->resize(t.Width, t.Height);
        e->show();
        e->raise();
    }
    ui_->InpWrdED0->setEnabled(result.FreeEdit.Enabled);
    ui_->InpWrdED0->setVisible(result.FreeEdit.Visible);
    ui_->InpWrdED0->move(ui_->InpWrdED0->x(), result.FreeEdit.Top);

    tiles_.ResetInteraction();
    // A helped answer stays helped until another sentence is laid out.
    if (state.CurrentItemId != lastLaidOutItem_) state.AnswerShown = false;
    lastLaidOutItem_ = state.CurrentItemId;
    DrawWorkPlace();
    // The solve check comes after drawing. A sentence with no words counts as solved at once,
    // which enables Next.
    tiles_.SolveIfWordless();
    // Focus is taken only while the page is shown, so laying out in the background does not steal
    // it.
    if (learnPageVisible_) FocusFirstEdit();
}

void LearnPage::DrawWorkPlace() {
    // The bitmap is made when first needed and again whenever the screen's pixel ratio changes.
    if (workBitmap_.isNull() || workBitmap_.devicePixelRatio() != ui_->WorkPlace->devicePixelRatioF()) CreateWorkBitmap();
    tiles_.Draw(workBitmap_, boardFont_, metrics_->Ascent());
    const QPoint origin = ui_->WorkPlace->pos();
    for (const WordTile& t : board_.WordTiles) {
        if (t.InputEdit >= 0 && t.InputEdit < 3)
            typingEdits_[static_cast<size_t>(t.InputEdit)]->move(origin.x() + t.Left, origin.y() + t.Top);
    }
    ui_->WorkPlace->update();
}

void LearnPage::ShowAnswerCount(int count) { ui_->AnswerCountLbl->setText(QString::number(count)); }

void LearnPage::ShowScoreLabels(const ScoreLabelTexts& texts) { scoreLabels_->Show(texts); }

QPoint LearnPage::BoardOnScreen() const { return ui_->WorkPlace->mapToGlobal(QPoint(0, 0)); }

void LearnPage::PicturesWindowClosed() { ui_->ImagesViewBtn->setChecked(false); }

void LearnPage::CommentsWindowClosed() { ui_->ComentViewBtn->setChecked(false); }

void LearnPage::ShowFreeWordEdit(bool on) {
    ui_->InpWrdED0->setEnabled(on);
    ui_->InpWrdED0->setVisible(on);
}

bool LearnPage::SoundOn() const { return ui_->SoundLoopBtn->isChecked(); }

void LearnPage::SetSoundOn(bool on) { ui_->SoundLoopBtn->setChecked(on); }

void LearnPage::SetSolved(bool solved) {
    // The solved flag is shared through ctx_.state, and Next is enabled exactly when the sentence
    // is solved.
    ctx_.state->SentenceSolved = solved;
    ui_->NextBtn->setEnabled(solved);
}

void LearnPage::DisableNext() {
    ui_->NextBtn->setEnabled(false);
    // The step clears the solved state after it has laid out the new sentence; one without
    // words is solved again at once, or the learner could never leave it.
    tiles_.SolveIfWordless();
}

bool LearnPage::NextEnabled() const { return ui_->NextBtn->isEnabled(); }

void LearnPage::NextBtnClick() {
    if (hooks_.NextStep) {
        hooks_.NextStep();
    } else {
        qCWarning(lcUi, "The learning step is not connected.");
    }
}

void LearnPage::ShowAnsClick() {
    CurrentRow& row = *ctx_.row;
    ctx_.db->QueryCached("SELECT * FROM items2 WHERE ididnt=?;", {ctx_.state->CurrentItemId}, row);
    // The row is read again for iaansw. When it is 0 the answer shows without asking; otherwise
    // only a Yes shows it.
    const bool show = row.iaansw == 0 ||
                      AppPrompter().Show(QStringLiteral("Are you sure you want to show answer?"), QStringLiteral("What"),
                                         MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
    if (!show) return;
    // The answer replaces the text before the board. AnswerShown stays set until another sentence
    // is laid out.
    ui_->BeforeText->setText(FromCp1251(row.stract));
    ctx_.state->AnswerShown = true;
}

void LearnPage::BeforeTextDblClick() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ui_->BeforeText->text());
}

void LearnPage::InpWrdED0Change() {
    // Clearing the edit fires textChanged again, and the flag makes that nested call return at
    // once. The edit is cleared only when a tile was placed, so a partial word stays in it.
    if (placingTypedWord_) return;
    if (!tiles_.PlaceTypedWord(ToCp1251(ui_->InpWrdED0->text()))) return;
    placingTypedWord_ = true;
    ui_->InpWrdED0->setText(QString());
    placingTypedWord_ = false;
}

void LearnPage::InpWrdED1Change() { tiles_.DropSelectedTile(); }

void LearnPage::WorkPlaceMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y) {
    // Holding Shift counts as holding the left button.
    tiles_.MouseMove((buttons & Qt::LeftButton) || (modifiers & Qt::ShiftModifier), x, y);
    // While typed words are on the board, focus follows the mouse to the active edit. Any move
    // over the board also ends the suspension of shortcuts.
    if (!typingEdits_[0]->isHidden()) FocusActiveTypingEdit();
    ctx_.state->ShortcutsSuspended = false;
}

void LearnPage::WorkPlaceMouseUp(Qt::MouseButton button) { tiles_.MouseUp(button == Qt::RightButton); }

void LearnPage::WorkPlaceDblClick() {
    if (hooks_.LookUpSelectedWord) hooks_.LookUpSelectedWord();
}

void LearnPage::FocusFirstEdit() {
    if (!typingEdits_[0]->isHidden()) {
        FocusActiveTypingEdit();
    } else if (!ui_->InpWrdED0->isHidden() && ui_->InpWrdED0->isEnabled()) {
        ui_->InpWrdED0->setFocus(Qt::OtherFocusReason);
    }
}

void LearnPage::FocusActiveTypingEdit() {
    // An out-of-range index is clamped, so -1 becomes edit 0 and 5 becomes edit 2.
    const int active = std::clamp(board_.ActiveTypingEdit, 0, 2);
    TypingEdit* e = typingEdits_[static_cast<size_t>(active)];
    e->setFocus(Qt::OtherFocusReason);
    e->deselect();
    ColourTypingEdits(active);
}

void LearnPage::ColourTypingEdits(int active) {
    for (int k = 0; k < 3; ++k) {
        const uint32_t colour = k == active ? kActiveEditColor : kOtherEditColor;
        // A colour that is already set is skipped, so the palette is not reset on every mouse
        // move.
        if (editColours_[static_cast<size_t>(k)] == colour) continue;
        editColours_[static_cast<size_t>(k)] = colour;
        ShowFieldIn(typingEdits_[static_cast<size_t>(k)], BgrColor(colour));
    }
}

int LearnPage::TypingEditIndex(QObject* edit) const {
    for (int k = 0; k < 3; ++k)
        if (typingEdits_[static_cast<size_t>(k)] == edit) return k;
    // InpWrdED0 and every other object give -1.
    return -1;
}

bool LearnPage::eventFilter(QObject* watched, QEvent* event) {
    const int k = TypingEditIndex(watched);
    if (k < 0) return Page::eventFilter(watched, event);
    TypingEdit* edit = typingEdits_[static_cast<size_t>(k)];
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            board_.ActiveTypingEdit = k;
            // The edit's local point is mapped to board coordinates. With the edit at (108,60),
            // WorkPlace at (8,40) and the mouse at (5,3), the board sees (105,23), so moving over
            // an edit moves tiles as the board would.
            const QPoint p = me->position().toPoint() + edit->pos() - ui_->WorkPlace->pos();
            WorkPlaceMouseMove(me->buttons(), me->modifiers(), p.x(), p.y());
            break;
        }
        case QEvent::MouseButtonRelease:
            WorkPlaceMouseUp(static_cast<QMouseEvent*>(event)->button());
            break;
        case QEvent::MouseButtonDblClick:
            // A double click on an edit looks up the word only once the sentence is solved.
            if (ctx_.state->SentenceSolved) WorkPlaceDblClick();
            break;
        case QEvent::FocusIn:
            board_.ActiveTypingEdit = k;
            ColourTypingEdits(k);
            break;
        default:
            break;
    }
    // The filter always returns false, so the edits still handle the event themselves for typing,
    // selection and focus.
    return false;
}

bool LearnPage::FormShortCut(QKeyEvent* event, bool learnPageCurrent) {
    if (event->type() == QEvent::KeyRelease) {
        if (event->key() == Qt::Key_Control && hooks_.CtrlReleased) hooks_.CtrlReleased();
        // A Ctrl release is passed to the hook but never consumed.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    ShortcutKey key = ShortcutKey::Other;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = ShortcutKey::Enter;
            break;
        case Qt::Key_Control:
            key = ShortcutKey::Ctrl;
            break;
        case Qt::Key_Alt:
            key = ShortcutKey::Alt;
            break;
        // Only Enter, Ctrl and Alt are handled here, and every other key passes through.
        default:
            return false;
    }
    ShortcutState s;
    s.onLearnPage = learnPageCurrent;
    s.suspended = ctx_.state->ShortcutsSuspended;
    s.solved = ctx_.state->SentenceSolved;
    s.nextEnabled = NextEnabled();
    s.selectedTile = tiles_.SelectedTile;
    s.autoRepeat = event->isAutoRepeat();
    // CtrlBlocked is asked only for the Ctrl key.
    s.ctrlBlocked = key == ShortcutKey::Ctrl && hooks_.CtrlBlocked && hooks_.CtrlBlocked();
    // DecideShortcut can ask for both the next step and placing the word, and its swallow flag
    // tells the caller whether to consume the key.
    const ShortcutAction a = DecideShortcut(key, s);
    if (a.runNext) NextBtnClick();
    if (a.placeWord) tiles_.PlaceCurrentWord();
    return a.swallow;
}

}  // namespace lq
