#pragma once
// The main, pictures, comments and recorder windows of a run, on a settings file of the test's
// (in a folder of their own, with an empty database), with the main window's fakes.
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "platform/IniFile.h"
#include "session/Session.h"
#include "tests/support/AudioCaptureFake.h"
#include "tests/support/SoundPlayerFake.h"
#include "tests/support/TempDir.h"
#include "ui/TComentFrm.h"
#include "ui/TImagesFrm.h"
#include "ui/TRecFrm.h"
#include "ui/TTessarinMF.h"

namespace lq::test {

// The primary screen's available area.
inline QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The window's frame lies in the available area.
inline bool OnScreen(const QWidget& w) { return Available().contains(w.frameGeometry()); }

// The window's frame and the screen, for a failure's message.
inline QString Describe(const char* name, const QWidget& w) {
    const QRect r = w.frameGeometry();
    return QStringLiteral("%1 at %2,%3 size %4x%5 (screen %6x%7)")
        .arg(QString::fromLatin1(name))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(Available().width())
        .arg(Available().height());
}


// The four windows of a run on the settings file `ini`, with the main window's fakes.
struct RunWindows {
    explicit RunWindows(const std::string& ini) {
        qputenv("LINDQUEST_INI_DIR", QByteArray::fromStdString(dir.Path()));
        dir.Write("Tessarin.ini", ini);
        env.ProgramDir = dir.Path();
        SessionServices ss;
        ss.startupPauseMs = 0;
        session = std::make_unique<Session>(env, "QV_01.db", ss);
        MainWindowServices s;
        s.player = &player;
        s.capture = &capture;
        s.welcomeWindow = false;
        main = std::make_unique<TTessarinMF>(*session, s);
        pictures = std::make_unique<TImagesFrm>(main->Context(), main.get());
        comments = std::make_unique<TComentFrm>(main->Context(), main.get());
        main->AttachPicturesWindow(*pictures);
        main->AttachCommentsWindow(*comments);
    }
    ~RunWindows() {
        comments.reset();
        pictures.reset();
        main.reset();
    }
    TRecFrm& Recorder() { return main->Recorder(); }
    void ShowAll() {
        main->show();
        pictures->ShowWindow(true);
        comments->ShowWindow(true);
        Recorder().show();
    }
    std::vector<QWidget*> All() { return {main.get(), pictures.get(), comments.get(), &Recorder()}; }
    // Closes the recorder, then the main window (the shut-down), and reads the settings file back.
    void CloseAll(IniFile& ini) {
        Recorder().close();
        main->close();
        QVERIFY(ini.Load());
    }

    TempDir dir;
    ProgramEnv env;
    FakeSoundPlayer player;
    FakeAudioCapture capture;
    std::unique_ptr<Session> session;  // outlives the windows
    std::unique_ptr<TTessarinMF> main;
    std::unique_ptr<TImagesFrm> pictures;
    std::unique_ptr<TComentFrm> comments;
};

}  // namespace lq::test
