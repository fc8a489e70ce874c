// The launch of the windowed program, each run in a new process on the offscreen platform:
//   BM_Launch/N   from the new process (fork and exec of this program) to the first painting of the main window with the first
//                 sentence's tiles laid out: the application, the session's start-up (database,
//                 settings, both sentences and the caches, the sound thread with its pause, the
//                 first sound), the windows and the Learn page's layout; N sentences (see
//                 bench/LessonFixture.h). Counter floor_ms: a new process with a bare main window
//                 and the start-up's pause, to its first painting, timed alternately with it;
//                 ratio: the launch over it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/Windows.h"
#include "bench/LessonFixture.h"
#include "bench/Sizes.h"
#include "session/Session.h"
#include "ui/TTessarinMF.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kChildOption = "--launch-child";

// Reports the time of the first painting for which `ready` holds to the pipe, and ends the process.
class FirstPaint final : public QObject {
public:
    FirstPaint(int fd, bool (*ready)()) : fd_(fd), ready_(ready) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ready_()) {
            const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
            [[maybe_unused]] const ssize_t n = write(fd_, &ns, sizeof ns);
            _exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int fd_;
    bool (*ready_)();
};

bool TilesLaidOut() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<lq::TTessarinMF*>(w)) return main->Board().WordTileCount() > 0;
    return false;
}

bool Always() { return true; }

// The program on `dir`/QV_01.db, as the entry's windowed road runs it.
[[noreturn]] void RunProgram(int fd, const std::string& dir) {
    int argc = 1;
    char name[] = "lindquest";
    char* argv[] = {name, nullptr};
    lq::Application app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    FirstPaint watch(fd, TilesLaidOut);
    app.installEventFilter(&watch);
    lq::ProgramEnv env;
    env.ProgramDir = dir;
    lq::ProgramOptions options;
    lq::RunWindows(app, env, options);
    _exit(1);
}

// A bare main window of the program's size after the start-up's pause.
[[noreturn]] void RunBareWindow(int fd) {
    int argc = 1;
    char name[] = "lindquest";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    FirstPaint watch(fd, Always);
    app.installEventFilter(&watch);
    std::this_thread::sleep_for(std::chrono::milliseconds(lq::SessionServices().startupPauseMs));
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    app.exec();
    _exit(1);
}

// Milliseconds from the start of a new process of this program (fork and exec, as a launch
// starts) running `role` ("program" on the folder `dir`, or "bare") to its report; negative when
// it reported nothing.
double TimeChild(const char* role, const std::string& dir = std::string()) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const std::string fd = std::to_string(fds[1]);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        execl("/proc/self/exe", "bench_launch", kChildOption, role, fd.c_str(), dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    long long ns = 0;
    const bool reported = read(fds[0], &ns, sizeof ns) == static_cast<ssize_t>(sizeof ns);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!reported) return -1;
    return std::chrono::duration<double, std::milli>(Clock::time_point(std::chrono::nanoseconds(ns)) - start).count();
}

void BM_Launch(benchmark::State& st) {
    lq::bench::Fixture& f = lq::bench::Data(static_cast<int>(st.range(0)));
    if (!f.ok) {
        st.SkipWithError("cannot build the database");
        return;
    }
    f.db.Close();  // the children open the file themselves; none inherits a connection
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LINDQUEST_INI_DIR", f.dir.c_str());
    std::vector<double> floors;
    double launch = 0;
    for (auto _ : st) {
        floors.push_back(TimeChild("bare"));
        launch = TimeChild("program", f.dir);
        if (launch < 0 || floors.back() < 0) {
            st.SkipWithError("the child reported nothing");
            return;
        }
        st.SetIterationTime(launch / 1000.0);
    }
    std::sort(floors.begin(), floors.end());
    st.counters["floor_ms"] = floors[floors.size() / 2];
    st.counters["ratio"] = launch / floors[floors.size() / 2];
}
BENCHMARK(BM_Launch)->Apply(lq::bench::AtStartupSizes)->Iterations(1)->UseManualTime();

}  // namespace

// The benchmarks, or (with kChildOption, a role, the pipe and the folder) one launch's process.
int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == kChildOption) {
        const int fd = std::atoi(argv[3]);
        if (std::string(argv[2]) == "bare") RunBareWindow(fd);
        RunProgram(fd, argc >= 5 ? argv[4] : "");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
