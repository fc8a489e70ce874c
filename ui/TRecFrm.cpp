/*
 * Puts a rec::RecorderModel behind a modal dialog: the model records through an audio capture and
 * clock and plays through a sound player, and the dialog shows its waves, label and record button.
 * Services left null get a capture and clock owned by the dialog. The player falls back to the
 * application's. A 120 ms timer polls the model while it records. The knobs write the model's view
 * centre and width directly, then clamp the view and redraw. Wavelet analysis runs on a worker,
 * and its progress and result come back as queued calls on the dialog's thread. The sentence given
 * by SetSentence reaches the model at the next programmatic show, and every close through done()
 * closes the model first.
 */
#include "ui/TRecFrm.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPointer>
#include <QShowEvent>
#include <algorithm>

#include "platform/AudioCapture.h"
#include "platform/Prompter.h"
#include "platform/SoundPlayer.h"
#include "recorder/DrawWave.h"
#include "ui/ReadableText.h"
#include "ui/OutsideText.h"
#include "ui/RecorderWidgets.h"
#include "ui/ScreenFit.h"
#include "ui/WidgetFonts.h"
#include "ui_RecFrm.h"

namespace lq {

TRecFrm::TRecFrm(const RecorderServices& services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::RecFrm>()), debugMode_(services.debugMode),
      prompter_(services.prompter) {
    ui_->setupUi(this);
    setModal(true);
    SetFontPixels(this, 11, QStringLiteral("Tahoma"));
    SetFontPixels(ui_->Label1, 16, QStringLiteral("Tahoma"));
    ShowLabelsAsPlainText(this);
    AudioCapture* capture = services.capture;
    // The model takes references, so a missing capture or clock is replaced by one this dialog
    // owns and keeps alive in ownCapture_ or ownClock_.
    if (!capture) {
        ownCapture_ = std::make_unique<SdlAudioCapture>();
        capture = ownCapture_.get();
    }
    rec::RecorderClock* clock = services.clock;
    if (!clock) {
        ownClock_ = std::make_unique<rec::SteadyRecorderClock>();
        clock = ownClock_.get();
    }
    model_ = std::make_unique<rec::RecorderModel>(*capture, *clock,
                                                  services.player ? *services.player : AppSoundPlayer());

    // The geometry keys, read in the order left, top, height, width, and kept within the screen
    // before the window lays out its views (their pictures are as large as they are).
    PlaceOnScreen(*this, services.ini ? ReadWindowGeometry(*services.ini, "Rcd") : WindowGeometry{10, 500, 200, 500});

    // Both analysis panels exist only in debug mode; FormResize gives them no height when they are
    // hidden.
    ui_->Panel4->setVisible(debugMode_);
    ui_->Panel5->setVisible(debugMode_);

    recTimer_.setInterval(120);
    connect(&recTimer_, &QTimer::timeout, this, [this] { RecTimerTimer(); });
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ui_->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(ui_->SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(ui_->SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(ui_->OrigView, &WaveView::Released, this, &TRecFrm::RcrdViewMouseUp);
    connect(ui_->RcrdView, &WaveView::Released, this, &TRecFrm::RcrdViewMouseUp);
    // Worked example at a height of 400: the upper bound is 400-43-46-5 = 306, so with
    // panel5Height_ 100 a drag of +20 gives 80 and a drag of -300 gives 306.
    connect(ui_->Splitter1, &SplitterBar::Dragged, this, [this](int dy) {
        // The bar lies on top of Panel5: dragging it down makes the panel lower.
        panel5Height_ = std::clamp(panel5Height_ - dy, 0, std::max(0, height() - 43 - 46 - 5));
        FormResize();
    });

    // The paint handlers: OrigView shows the recording while RcdCB is ticked.
    ui_->OrigView->Render = [this](QImage& img) { DrawOrigView(img, ui_->RcdCB->isChecked()); };
    ui_->RcrdView->Render = [this](QImage& img) {
        const rec::TimeAxis axis{model_->ViewCentre, model_->ViewWidth};
        rec::DrawWave(img, model_->Record().data(), model_->Record().size(), rec::ColourFromBgr(rec::kRecordWaveColour),
                      model_->MarkerStart, model_->MarkerEnd, axis);
    };
    // qOverload picks the argument-free update(), so each toggle repaints OrigView with the new
    // box state.
    connect(ui_->RcdCB, &QCheckBox::toggled, ui_->OrigView, qOverload<>(&QWidget::update));
    SetupKnobs();
    SetupAnalysis();
    ShowLabel();
}

// Cancel, then Wait, so the analysis thread has ended before the timer stops and the model
// finishes any recording.
TRecFrm::~TRecFrm() {
    worker_.Cancel();
    worker_.Wait();
    recTimer_.stop();
    model_->FinishRecording();
}

void TRecFrm::SetupKnobs() {
    glyphs_ = MakeKnobGlyphs();
    auto redraw = [this] {
        model_->ClampView();
        RedrawWaveViews();
    };
    // The amplitude knob only changes amplitude_, so its callback does nothing. The zoom and
    // position knobs move the model's view and redraw through the clamping lambda. The position
    // knob gets ViewWidth where the others get their own step variable.
    ui_->WrkAmpImg->Attach(std::make_unique<rec::KnobDrag>(&amplitude_, &amplitudeStep_, 0, false, true, [] {}), &glyphs_);
    ui_->WrkSqzImg->Attach(std::make_unique<rec::KnobDrag>(&model_->ViewWidth, &zoomStep_, 2, false, false, redraw),
                           &glyphs_);
    ui_->WrkPosImg->Attach(
        std::make_unique<rec::KnobDrag>(&model_->ViewCentre, &model_->ViewWidth, 4, true, false, redraw), &glyphs_);
}

void TRecFrm::SetupAnalysis() {
    ui_->WvltView->SetPicture(&canvas_.Image());
    connect(ui_->SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(AnalysisSource::Sentence); });
    connect(ui_->SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton5Click(AnalysisSource::Record); });
    connect(ui_->SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
}

void TRecFrm::AnalysisButtonsEnabled(bool on) {
    ui_->SpeedButton5->setEnabled(on);
    ui_->SpeedButton6->setEnabled(on);
    ui_->SpeedButton7->setEnabled(on);
}

void TRecFrm::SpeedButton5Click(AnalysisSource source) {
    // Only one analysis runs at a time; clicks while the worker is busy are ignored.
    if (worker_.Busy()) return;
    Prompter& prompter = prompter_ ? *prompter_ : AppPrompter();
    const WaveletSettings settings =
        ParseWaveletSettings(ui_->WaveNum->text().toStdString(), ui_->WLtR_ED->text().toStdString());
    if (!settings.Ok) {
        prompter.Show(QString::fromStdString(settings.Error), windowTitle(), MsgIcon::Error);
        return;
    }
    // Each source bounded by its own header (rate, channels, sample count).
    const bool record = source == AnalysisSource::Record;
    const auto& r = model_->Record();
    WaveletSignal signal = record ? WaveletSignalFromImage(r.data(), r.size())
                                  : WaveletSignalFromImage(model_->Sentence(), model_->SentenceSize());
    WaveletRequest request;
    request.ViewCentre = model_->ViewCentre;
    request.ViewWidth = model_->ViewWidth;
    request.LevelCount = settings.LevelCount;
    request.Ratio = settings.Ratio;
    // Returns before the buttons are disabled, so a level count clamped to zero leaves them
    // enabled and starts nothing.
    if (ClampWaveletLevelCount(request.LevelCount) <= 0) return;  // nothing to compute or paint
    AnalysisButtonsEnabled(false);
    ui_->PB->setValue(0);
    // Both callbacks run off the GUI thread and post to the dialog. The QPointer is checked again
    // inside each queued call, so a call arriving after the dialog is destroyed does nothing.
    QPointer<TRecFrm> self(this);
    const bool started = worker_.Start(
        std::move(signal), request,
        [self](int, int column, int columns) {
            // The range is reset on every report. For example, column 30 of 120 columns shows a
            // quarter of the bar.
            QMetaObject::invokeMethod(self, [self, column, columns] {
                if (!self) return;
                self->ui_->PB->setMaximum(columns);
                self->ui_->PB->setValue(column);
            }, Qt::QueuedConnection);
        },
        [self](std::optional<std::vector<WaveletGrid>> grids) {
            QMetaObject::invokeMethod(self, [self, g = std::move(grids)]() mutable {
                if (self) self->AnalysisFinished(std::move(g));
            }, Qt::QueuedConnection);
        });
    // When the worker refuses to start, no finish call will re-enable the buttons, so this does
    // it.
    if (!started) AnalysisButtonsEnabled(true);
}

void TRecFrm::AnalysisFinished(std::optional<std::vector<WaveletGrid>> grids) {
    AnalysisButtonsEnabled(true);
    // A cancelled run leaves the previous grids_ in place.
    if (!grids) return;  // cancelled
    grids_ = std::move(*grids);
    PaintGrids();
}

// The queued progress and result calls are delivered now, so when this returns AnalysisFinished
// has already run for a finished analysis.
void TRecFrm::WaitForAnalysis() {
    worker_.Wait();
    QCoreApplication::sendPostedEvents(this);
}

void TRecFrm::SpeedButton7Click() { PaintGrids(); }

// Repaints the stored grids without computing them again; SpeedButton7 uses this to follow a zoom
// or scroll.
void TRecFrm::PaintGrids() {
    const WaveletLogMin logMin = ParseWaveletLogMin(ui_->LogMinED->text().toStdString());
    if (!logMin.Ok) {
        (prompter_ ? *prompter_ : AppPrompter()).Show(QString::fromStdString(logMin.Error), windowTitle(), MsgIcon::Error);
        return;
    }
    // The axis as it stands now: a grid painted after a zoom lies on the new axis.
    canvas_.Resize(ui_->WvltView->width(), ui_->WvltView->height(), ui_->WvltView->devicePixelRatioF());
    canvas_.Paint(grids_, model_->ViewCentre, model_->ViewWidth, static_cast<float>(logMin.LogMin));
    ui_->WvltView->update();
}

// Only the pointer is kept, so the buffer must stay valid while the dialog and model use it;
// FormShow passes it to the model.
void TRecFrm::SetSentence(const uint8_t* image, size_t size, float durationMs) {
    sentence_ = image;
    sentenceSize_ = size;
    durationMs_ = durationMs;
}

std::optional<WindowGeometry> TRecFrm::GeometryToSave() const {
    // A minimised, maximised or full-screen window has no size worth saving, so none is returned.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return std::nullopt;
    return WindowGeometry{x(), y(), height(), width()};
}

// Only programmatic shows (exec) reload the sentence, so restoring the window from the task bar
// keeps a recording and its view.
void TRecFrm::showEvent(QShowEvent* event) {
    KeepOnScreen(*this);
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TRecFrm::FormShow() {
    recTimer_.stop();
    model_->Show(sentence_, sentenceSize_, durationMs_);
    ShowLabel();
    ShowRecordButton();
    FormResize();
    RedrawWaveViews();
}

// accept, reject and the window's close button all end here, so the model is closed on every path
// before the dialog finishes.
void TRecFrm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TRecFrm::FormClose() {
    // A recording under way ends (and its pending bytes are read) before the window goes.
    recTimer_.stop();
    model_->Close();
    ShowLabel();
    ShowRecordButton();
}

void TRecFrm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// Lays out, top to bottom: Panel1, Panel4, OrigView, RcrdView, the splitter, then Panel5. At h=400
// in debug mode with panel5Height_ 100, free is 357-146 = 211, OrigView gets 105 and RcrdView gets
// 400-43-46-105-5-100 = 101, so RcrdView ends at 295, where the splitter starts. Without debug,
// OrigView gets 178 and RcrdView 174.
void TRecFrm::FormResize() {
    const int w = width();
    const int h = height();
    const int panel1 = 43;
    const int panel4 = ui_->Panel4->isVisibleTo(this) ? 46 : 0;
    const int panel5 = ui_->Panel5->isVisibleTo(this) ? panel5Height_ : 0;
    const int splitter = 5;
    int free = h - panel1;
    if (panel4) free -= panel4 + panel5;
    const int orig = std::max(0, free / 2);
    const int rcrd = std::max(0, h - panel1 - panel4 - orig - splitter - panel5);
    ui_->Panel1->setGeometry(0, 0, w, panel1);
    ui_->Panel4->setGeometry(0, panel1, w, 46);
    // PB and WvltView take coordinates inside Panel4 and Panel5, so the progress bar sits along
    // Panel4's bottom 8 pixels.
    ui_->PB->setGeometry(0, 46 - 8, w, 8);
    ui_->OrigView->setGeometry(0, panel1 + panel4, w, orig);
    ui_->RcrdView->setGeometry(0, panel1 + panel4 + orig, w, rcrd);
    ui_->Splitter1->setGeometry(0, h - panel5 - splitter, w, splitter);
    ui_->Panel5->setGeometry(0, h - panel5, w, panel5);
    ui_->WvltView->setGeometry(0, 0, w, panel5);
    canvas_.Resize(w, panel5, ui_->WvltView->devicePixelRatioF());
    ui_->WvltView->SetPicture(&canvas_.Image());
}

void TRecFrm::ShowLabel() {
    ui_->Label1->setText(QString::fromStdString(model_->LabelText()));
    // Red while recording, a signal with 3:1 as its need; else the theme's text colour.
    ShowTextIn(ui_->Label1, model_->LabelRed() ? QColor(255, 0, 0) : QColor(), 3.0);
}

void TRecFrm::ShowRecordButton() { ui_->SpeedButton1->setEnabled(model_->RecordEnabled()); }

void TRecFrm::DrawOrigView(QImage& img, bool record) {
    const rec::TimeAxis axis{model_->ViewCentre, model_->ViewWidth};
    const auto& r = model_->Record();
    rec::DrawWave(img, record ? r.data() : model_->Sentence(), record ? r.size() : model_->SentenceSize(),
                  rec::ColourFromBgr(rec::kOrigWaveColour), model_->MarkerStart, model_->MarkerEnd, axis);
}

void TRecFrm::RedrawWaveViews() {
    // The sentence's sound whatever RcdCB says; only the paint handler honours the box.
    ui_->OrigView->Redraw([this](QImage& img) { DrawOrigView(img, false); });
    ui_->RcrdView->Redraw();
}

void TRecFrm::RcrdViewMouseUp(Qt::MouseButton button, int x) {
    const auto b = button == Qt::LeftButton    ? rec::RecorderModel::Button::Left
                   : button == Qt::RightButton ? rec::RecorderModel::Button::Right
                                               : rec::RecorderModel::Button::Other;
    // Both views share one width, so OrigView's width maps x to time for either view; the views
    // are redrawn only when the model reports a marker change.
    if (model_->MarkerClick(b, x, ui_->OrigView->width())) RedrawWaveViews();
}

void TRecFrm::SpeedButton1Click() {
    model_->StartRecording();
    ShowLabel();
    ShowRecordButton();
    // The model may refuse to start, so the timer runs only once a recording is really under way.
    if (model_->Recording()) recTimer_.start();
}

void TRecFrm::RecTimerTimer() {
    // Tick reports when the recording ended by itself. The recording view is redrawn on every
    // tick, and the label and button are updated once recording stops for any reason.
    const bool ended = model_->Tick();
    ui_->RcrdView->Redraw();
    if (ended || !model_->Recording()) {
        recTimer_.stop();
        ShowLabel();
        ShowRecordButton();
    }
}

void TRecFrm::SpeedButton2Click() { model_->PlayRecording(); }

void TRecFrm::SpeedButton3Click() { model_->PlayOriginal(); }

void TRecFrm::SpeedButton4Click() { model_->StopPlaying(); }

}  // namespace lq
