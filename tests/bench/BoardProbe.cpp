// Measures the real game on an X server: the time from the process start to
// the first painted board, its peak memory, its CPU time and wake-ups while
// idle, and the delay from a click on a pad to its lit picture on screen.
//   board_probe PATH-TO-QUORVEL [clicks]
// The root window must be one solid colour (xsetroot -solid) and the board
// appears centred on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

unsigned long Pixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
}

std::string StatusField(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
    return "?";
}

long Number(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long utime = 0;
    unsigned long stime = 0;
    for (int i = 3; i <= 15; ++i) {
        rest >> field;
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: board_probe PATH-TO-QUORVEL [clicks]\n");
        return 2;
    }
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 5;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int left = screenWidth / 2 - 495 / 2;
    const int top = screenHeight / 2 - 488 / 2;
    const int padX = left + 137;
    const int padY = top + 137;
    const unsigned long background = Pixel(display, padX, padY);

    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    while (Pixel(display, padX, padY) == background || Pixel(display, left + 250, top + 60) == background) {
        if (Ms(started, Clock::now()) > 20000) {
            std::fprintf(stderr, "the board did not appear\n");
            kill(pid, SIGKILL);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto painted = Clock::now();
    std::printf("start to first painted board: %.1f ms\n", Ms(started, painted));

    // Idle: no timer runs, so the process should sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double cpuBefore = CpuSeconds(pid);
    const long switchesBefore = Number(StatusField(pid, "voluntary_ctxt_switches")) +
                                Number(StatusField(pid, "nonvoluntary_ctxt_switches"));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpuAfter = CpuSeconds(pid);
    const long switchesAfter = Number(StatusField(pid, "voluntary_ctxt_switches")) +
                               Number(StatusField(pid, "nonvoluntary_ctxt_switches"));
    std::printf("idle for 5 s: %.3f s CPU, %ld wake-ups\n", cpuAfter - cpuBefore, switchesAfter - switchesBefore);

    const unsigned long idle = Pixel(display, padX, padY);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeMotionEvent(display, DefaultScreen(display), padX, padY, 0);
        XSync(display, False);
        const auto clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
        while (Pixel(display, padX, padY) == idle && Ms(clicked, Clock::now()) < 3000) {
        }
        const auto lit = Clock::now();
        std::printf("click %d to lit pad: %.2f ms\n", i + 1, Ms(clicked, lit));
        while (Pixel(display, padX, padY) != idle && Ms(lit, Clock::now()) < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("         lit for: %.1f ms\n", Ms(lit, Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::printf("peak memory: %s\n", StatusField(pid, "VmHWM").c_str());

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);
    return 0;
}
