// Measures a board program on an X server without a window manager: the
// game, or the minimal Qt window it is compared with.
//   board_probe start  PICTURES PROGRAM [--core N] [--quick]
//                                                time to the board on screen, peak memory
//                                                (--quick: none, the program ends at once)
//   board_probe idle   PICTURES PROGRAM SECONDS  CPU time and wake-ups once it is on screen
//   board_probe clicks PICTURES PROGRAM COUNT    click on pad 0 to its lit picture on screen
//   board_probe lit    PICTURES PROGRAM COUNT WAVE
//                                                how long pad 0 stays lit on screen after a
//                                                click, against the length of its tone WAVE
//   board_probe sample PID MS                    every MS: the wall clock in ms, the live
//                                                threads, the wake-ups so far and the threads
//                                                that woke (NAME:COUNT,...), until PID ends
//   board_probe wave   WAVE...                   each wave's length in ms
// --core N runs the program on that core alone, as taskset -c N would, without
// a taskset process of its own in the timed start. PICTURES is the folder of the bitmaps (res/bitmaps). The board is on
// screen when one point inside each pad, read back from the root window,
// shows the pixel of that pad's idle picture: the same test for every
// program. The clock starts just before the program is started. Results are
// printed as key=value lines.
// Qt before X11, whose macros clash with Qt's names.
#include <QImage>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A point of each pad's tile, in board coordinates, clear of the skin
// buttons and the slider.
struct Probe {
    int x, y;
    unsigned long idle;  // 0xRRGGBB
};

bool LoadProbes(const std::filesystem::path& pictures, std::vector<Probe>* probes)
{
    const int tiles[4][2] = {{0, 0}, {250, 0}, {0, 250}, {250, 250}};
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = std::to_string(134 + i) + "-";
        std::filesystem::path file;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pictures, ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) file = entry.path();
        const QImage picture(QString::fromStdString(file.string()));
        if (picture.isNull()) {
            std::fprintf(stderr, "board_probe: no idle picture %d in %s\n", 134 + i, pictures.c_str());
            return false;
        }
        const int px = i % 2 ? 113 : 137;  // 363 and 137 on the board
        const int py = i / 2 ? 113 : 137;
        probes->push_back(Probe{tiles[i][0] + px, tiles[i][1] + py, picture.pixel(px, py) & 0xFFFFFFu});
    }
    return true;
}

unsigned long Pixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFu;
    XDestroyImage(image);
    return value;
}

// The top-level windows as the root's substructure events tell them.
struct TopLevel {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
};

class Screen {
public:
    explicit Screen(Display* display) : m_display(display)
    {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    void Drain()
    {
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            switch (e.type) {
            case CreateNotify: {
                TopLevel& w = m_windows[e.xcreatewindow.window];
                w.x = e.xcreatewindow.x;
                w.y = e.xcreatewindow.y;
                w.width = e.xcreatewindow.width;
                w.height = e.xcreatewindow.height;
                break;
            }
            case ConfigureNotify: {
                TopLevel& w = m_windows[e.xconfigure.window];
                w.x = e.xconfigure.x;
                w.y = e.xconfigure.y;
                w.width = e.xconfigure.width;
                w.height = e.xconfigure.height;
                break;
            }
            case MapNotify: m_windows[e.xmap.window].mapped = true; break;
            case UnmapNotify: m_windows[e.xunmap.window].mapped = false; break;
            case DestroyNotify: m_windows.erase(e.xdestroywindow.window); break;
            default: break;
            }
        }
    }

    // The mapped window of board size, if there is one.
    const TopLevel* Board() const
    {
        for (const auto& [id, w] : m_windows)
            if (w.mapped && w.width >= 400 && w.height >= 400) return &w;
        return nullptr;
    }

private:
    Display* m_display;
    std::map<Window, TopLevel> m_windows;
};

struct Run {
    pid_t pid = -1;
    Clock::time_point started;
    TopLevel board;
};

pid_t Start(const char* program, int core)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (core >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Starts the program and waits until its board is on screen.
bool StartAndWait(Display* display, const char* program, const std::vector<Probe>& probes, Run* run, int core = -1)
{
    Screen screen(display);
    run->started = Clock::now();
    run->pid = Start(program, core);
    for (;;) {
        screen.Drain();
        if (const TopLevel* board = screen.Board()) {
            bool all = true;
            for (const Probe& p : probes)
                if (Pixel(display, board->x + p.x, board->y + p.y) != p.idle) {
                    all = false;
                    break;
                }
            if (all) {
                run->board = *board;
                return true;
            }
        }
        if (Ms(run->started, Clock::now()) > 20000 || waitpid(run->pid, nullptr, WNOHANG) == run->pid) {
            std::fprintf(stderr, "board_probe: the board of %s did not appear\n", program);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::string StatusField(const std::string& file, const std::string& field)
{
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
    return "";
}

long Number(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

// User and system time of the whole process (its threads, also those that
// have ended), in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);
    return ticks;
}

// Context switches of each live thread: every sleep after a wake-up is one.
std::map<long, long> Switches(pid_t pid)
{
    std::map<long, long> threads;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        const std::string status = entry.path().string() + "/status";
        threads[std::stol(entry.path().filename().string())] =
            Number(StatusField(status, "voluntary_ctxt_switches")) + Number(StatusField(status, "nonvoluntary_ctxt_switches"));
    }
    return threads;
}

// Wake-ups between two looks: more switches of a thread seen both times, all
// of a new thread, and one for each thread that ended.
long WakeUps(const std::map<long, long>& before, const std::map<long, long>& after, long* ended)
{
    long wakeUps = 0;
    for (const auto& [tid, n] : after) {
        const auto it = before.find(tid);
        wakeUps += it == before.end() ? n : n - it->second;
    }
    for (const auto& [tid, n] : before)
        if (!after.count(tid)) {
            ++wakeUps;
            ++*ended;
        }
    return wakeUps;
}

int Startup(Display* display, const char* program, const std::vector<Probe>& probes, int core, bool quick)
{
    Run run;
    if (!StartAndWait(display, program, probes, &run, core)) {
        if (run.pid > 0) kill(run.pid, SIGKILL);
        return 1;
    }
    const double ms = Ms(run.started, Clock::now());
    std::printf("startup_ms=%.2f\n", ms);
    if (!quick) {
        // Peak memory once start-up has settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::printf("peak_kb=%ld\n", Number(StatusField("/proc/" + std::to_string(run.pid) + "/status", "VmHWM")));
    }
    Stop(run.pid);
    return 0;
}

// Looks at a running process from outside: reading its /proc files wakes
// none of its threads. Wake-ups are counted as the idle mode counts them;
// each line ends with the threads that woke since the line before, by name.
int Sample(pid_t pid, int intervalMs)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string proc = "/proc/" + std::to_string(pid);
    std::map<long, long> last = Switches(pid);
    long wakeUps = 0;
    long ended = 0;
    auto due = Clock::now();
    while (access((proc + "/status").c_str(), F_OK) == 0 &&
           StatusField(proc + "/status", "State").find("zombie") == std::string::npos) {
        const std::map<long, long> now = Switches(pid);
        if (now.empty()) break;
        wakeUps += WakeUps(last, now, &ended);
        std::map<std::string, long> woke;
        for (const auto& [tid, n] : now) {
            const auto it = last.find(tid);
            const long d = it == last.end() ? n : n - it->second;
            if (d <= 0) continue;
            std::ifstream comm(proc + "/task/" + std::to_string(tid) + "/comm");
            std::string name;
            std::getline(comm, name);
            for (char& c : name)
                if (c == ' ' || c == ',' || c == ':') c = '_';
            woke[name.empty() ? "?" : name] += d;
        }
        last = now;
        std::string names;
        for (const auto& [name, n] : woke) names += (names.empty() ? "" : ",") + name + ":" + std::to_string(n);
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        if (std::printf("%lld %zu %ld %s\n", static_cast<long long>(wall.count()), now.size(), wakeUps,
                        names.empty() ? "-" : names.c_str()) < 0 ||
            std::fflush(stdout) != 0)
            return 0;
        due += std::chrono::milliseconds(intervalMs);
        std::this_thread::sleep_until(due);
    }
    return 0;
}

int Idle(Display* display, const char* program, const std::vector<Probe>& probes, int seconds)
{
    Run run;
    if (!StartAndWait(display, program, probes, &run)) {
        if (run.pid > 0) kill(run.pid, SIGKILL);
        return 1;
    }
    const auto painted = Clock::now();
    const long ticksAtStart = CpuTicks(run.pid);
    std::map<long, long> last = Switches(run.pid);
    const size_t threadsAtStart = last.size();
    long wakeUps = 0;
    long ended = 0;
    std::string when;  // the seconds in which something woke
    for (int s = 1; s <= seconds; ++s) {
        std::this_thread::sleep_until(painted + std::chrono::seconds(s));
        const std::map<long, long> now = Switches(run.pid);
        const long n = WakeUps(last, now, &ended);
        if (n) when.append(when.empty() ? "" : ",").append(std::to_string(s) + "s:" + std::to_string(n));
        wakeUps += n;
        last = now;
    }
    const long ticks = CpuTicks(run.pid) - ticksAtStart;
    std::printf("idle_seconds=%d\nidle_cpu_ms=%.0f\nidle_wakeups=%ld\nthreads_at_start=%zu\nthreads_at_end=%zu\n"
                "threads_ended=%ld\nwakeups_at=%s\n",
                seconds, 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)), wakeUps,
                threadsAtStart, last.size(), ended, when.empty() ? "-" : when.c_str());
    Stop(run.pid);
    return 0;
}

int Clicks(Display* display, const char* program, const std::vector<Probe>& probes, int count)
{
    Run run;
    if (!StartAndWait(display, program, probes, &run)) {
        if (run.pid > 0) kill(run.pid, SIGKILL);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Probe& pad = probes[0];
    const int x = run.board.x + pad.x;
    const int y = run.board.y + pad.y;
    std::vector<double> delays;
    for (int i = 0; i < count; ++i) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        // A pause between looks, so that the looks themselves do not keep
        // the X server from the game's drawing.
        while (Pixel(display, x, y) == pad.idle && Ms(clicked, Clock::now()) < 3000)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const auto lit = Clock::now();
        delays.push_back(Ms(clicked, lit));
        while (Pixel(display, x, y) != pad.idle && Ms(lit, Clock::now()) < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    Stop(run.pid);
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&sorted](double q) {
        const size_t k = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.999999);
        return sorted[std::min(sorted.size(), std::max<size_t>(k, 1)) - 1];
    };
    std::printf("clicks=%d\nclick_min_ms=%.2f\nclick_median_ms=%.2f\nclick_p99_ms=%.2f\nclick_max_ms=%.2f\n", count,
                sorted.front(), at(0.5), at(0.99), sorted.back());
    std::printf("click_ms=");
    for (size_t i = 0; i < delays.size(); ++i) std::printf("%s%.2f", i ? "," : "", delays[i]);
    std::printf("\n");
    return 0;
}

// The length of a RIFF WAVE file's PCM data in milliseconds, or a negative
// number when it is none.
double WaveMs(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto le = [&all](size_t at, int bytes) {
        unsigned long v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(all[at + static_cast<size_t>(i)]);
        return v;
    };
    if (all.size() < 12 || all.compare(0, 4, "RIFF") != 0 || all.compare(8, 4, "WAVE") != 0) return -1;
    unsigned long bytesPerSecond = 0;
    for (size_t at = 12; at + 8 <= all.size();) {
        const unsigned long size = le(at + 4, 4);
        if (all.compare(at, 4, "fmt ") == 0 && at + 20 <= all.size()) bytesPerSecond = le(at + 16, 4);
        if (all.compare(at, 4, "data") == 0 && bytesPerSecond) return 1000.0 * static_cast<double>(size) / static_cast<double>(bytesPerSecond);
        at += 8 + size + (size & 1);
    }
    return -1;
}

// Clicks pad 0 after pauses of 150 to 450 ms, as a player answers, and times
// its lit picture from the first look that shows it to the first that shows
// the idle one again.
int Lit(Display* display, const char* program, const std::vector<Probe>& probes, int count, const char* wave)
{
    const double toneMs = WaveMs(wave);
    if (toneMs <= 0) {
        std::fprintf(stderr, "board_probe: %s is no PCM wave\n", wave);
        return 2;
    }
    Run run;
    if (!StartAndWait(display, program, probes, &run)) {
        if (run.pid > 0) kill(run.pid, SIGKILL);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Probe& pad = probes[0];
    const int x = run.board.x + pad.x;
    const int y = run.board.y + pad.y;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
    XSync(display, False);
    std::vector<double> lit;
    unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + (seed >> 8) % 300));
        const auto clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        while (Pixel(display, x, y) == pad.idle && Ms(clicked, Clock::now()) < 3000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto on = Clock::now();
        while (Pixel(display, x, y) != pad.idle && Ms(on, Clock::now()) < 5000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        lit.push_back(Ms(on, Clock::now()));
    }
    Stop(run.pid);
    std::printf("tone_ms=%.2f\nlit_ms=", toneMs);
    for (size_t i = 0; i < lit.size(); ++i) std::printf("%s%.2f", i ? "," : "", lit[i]);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "sample") == 0) return Sample(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])));
    if (argc > 2 && std::strcmp(argv[1], "wave") == 0) {
        for (int i = 2; i < argc; ++i) {
            const double ms = WaveMs(argv[i]);
            if (ms <= 0) {
                std::fprintf(stderr, "board_probe: %s is no PCM wave\n", argv[i]);
                return 2;
            }
            std::printf("%.2f\n", ms);
        }
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: board_probe start PICTURES PROGRAM [--core N] [--quick]\n"
                             "       board_probe idle PICTURES PROGRAM SECONDS\n"
                             "       board_probe clicks PICTURES PROGRAM COUNT\n"
                             "       board_probe lit PICTURES PROGRAM COUNT WAVE\n"
                             "       board_probe sample PID MS\n"
                             "       board_probe wave WAVE...\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::vector<Probe> probes;
    if (!LoadProbes(argv[2], &probes)) return 2;
    const char* program = argv[3];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "board_probe: no X display\n");
        return 2;
    }
    int result = 2;
    if (mode == "start") {
        int core = -1;
        bool quick = false;
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) quick = true;
            else if (std::strcmp(argv[i], "--core") == 0 && i + 1 < argc) core = std::atoi(argv[++i]);
        }
        result = Startup(display, program, probes, core, quick);
    } else if (mode == "idle" && argc > 4) {
        result = Idle(display, program, probes, std::atoi(argv[4]));
    } else if (mode == "clicks" && argc > 4) {
        result = Clicks(display, program, probes, std::atoi(argv[4]));
    } else if (mode == "lit" && argc > 5) {
        result = Lit(display, program, probes, std::atoi(argv[4]), argv[5]);
    } else {
        std::fprintf(stderr, "board_probe: unknown mode %s\n", mode.c_str());
    }
    XCloseDisplay(display);
    return result;
}
