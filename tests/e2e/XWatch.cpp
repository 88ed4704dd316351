// Watches the screen and the sound for the end-to-end player.
//   xwatch pads X0 Y0 X1 Y1 X2 Y2 X3 Y3
//       learns the colour of one root-window pixel per pad, prints "ready",
//       then "lit N MS" and "unlit N MS" whenever pad N's pixel leaves or
//       regains that colour (MS since the start), until stdout closes.
//   xwatch popup X Y TIMEOUT-MS
//       notes the mapped override-redirect windows, prints "ready", then
//       waits for one that newly shows within reach of (X, Y) and prints
//       "popup WxH+X+Y TYPE"; exit 1 when none comes in time.
//   xwatch match CAPTURE RATE WAVE...
//       CAPTURE is signed 16-bit mono at RATE; for each WAVE (8- or 16-bit
//       PCM) prints "WAVE PERCENT": how closely the last sound in the
//       capture, as long as that wave, follows it (normalised correlation
//       at the best small shift).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

Display* Open()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xwatch: cannot open the display\n");
        std::exit(2);
    }
    return display;
}

bool Pixel(Display* display, int x, int y, unsigned long& value)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return true;
}

int WatchPads(char** args)
{
    Display* display = Open();
    int x[4];
    int y[4];
    unsigned long idle[4];
    bool lit[4] = {};
    for (int i = 0; i < 4; ++i) {
        x[i] = std::atoi(args[2 * i]);
        y[i] = std::atoi(args[2 * i + 1]);
        if (!Pixel(display, x[i], y[i], idle[i])) {
            std::fprintf(stderr, "xwatch: pixel %d,%d is off the screen\n", x[i], y[i]);
            return 2;
        }
    }
    // A closed reader ends the watch instead of killing it mid-line.
    std::signal(SIGPIPE, SIG_IGN);
    const Clock::time_point start = Clock::now();
    if (std::printf("ready\n") < 0 || std::fflush(stdout) != 0) return 0;
    for (;;) {
        // The four reads see one moment: no drawing comes between them.
        bool now[4];
        XGrabServer(display);
        for (int i = 0; i < 4; ++i) {
            unsigned long value = 0;
            now[i] = Pixel(display, x[i], y[i], value) ? value != idle[i] : lit[i];
        }
        XUngrabServer(display);
        XFlush(display);
        // One pad going out and the next lighting at that moment read in that order.
        const long ms = MsSince(start);
        for (const bool lighting : {false, true}) {
            for (int i = 0; i < 4; ++i) {
                if (now[i] == lit[i] || now[i] != lighting) continue;
                lit[i] = now[i];
                if (std::printf("%s %d %ld\n", lighting ? "lit" : "unlit", i, ms) < 0 || std::fflush(stdout) != 0) return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::set<Window> Popups(Display* display)
{
    std::set<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
            found.insert(children[i]);
    }
    if (children) XFree(children);
    return found;
}

std::string WindowType(Display* display, Window w)
{
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name = "-";
    if (XGetWindowProperty(display, w, property, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) == Success
        && data && items == 1 && format == 32) {
        char* atomName = XGetAtomName(display, *reinterpret_cast<Atom*>(data));
        if (atomName) {
            name = atomName;
            XFree(atomName);
        }
    }
    if (data) XFree(data);
    return name;
}

int WatchPopup(char** args)
{
    Display* display = Open();
    // Errors from windows that vanish between the query and the look are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int px = std::atoi(args[0]);
    const int py = std::atoi(args[1]);
    const long timeout = std::atol(args[2]);
    std::set<Window> before = Popups(display);
    std::printf("ready\n");
    std::fflush(stdout);
    const Clock::time_point start = Clock::now();
    const int reach = 150;
    std::set<std::string> elsewhere;
    while (MsSince(start) < timeout) {
        const std::set<Window> now = Popups(display);
        // A window hidden since the start counts as new when it shows again.
        std::erase_if(before, [&](Window w) { return !now.count(w); });
        for (Window w : now) {
            if (before.count(w)) continue;
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, w, &a)) continue;
            int rx = 0;
            int ry = 0;
            Window child = 0;
            XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &rx, &ry, &child);
            const bool near = px >= rx - reach && px <= rx + a.width + reach && py >= ry - reach && py <= ry + a.height + reach;
            char line[128];
            std::snprintf(line, sizeof line, "%dx%d+%d+%d %s", a.width, a.height, rx, ry, WindowType(display, w).c_str());
            if (!near) {
                elsewhere.insert(line);
                continue;
            }
            std::printf("popup %s\n", line);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "xwatch: no window showed near %d,%d", px, py);
    for (const std::string& line : elsewhere) std::fprintf(stderr, "; one showed at %s", line.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

uint32_t Le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The wave's samples in -1..1 and its rate; empty when it is no PCM wave.
std::vector<double> ReadWave(const char* path, unsigned& rate)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> out;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return out;
    unsigned bits = 0;
    unsigned channels = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le(&b[at + 4], 4);
        const size_t body = at + 8;
        if (body + size > b.size()) break;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            channels = Le(&b[body + 2], 2);
            rate = Le(&b[body + 4], 4);
            bits = Le(&b[body + 14], 2);
        } else if (std::memcmp(&b[at], "data", 4) == 0 && channels > 0 && (bits == 8 || bits == 16)) {
            const size_t frame = channels * bits / 8;
            for (size_t f = body; f + frame <= body + size; f += frame) {
                if (bits == 8) out.push_back((static_cast<double>(b[f]) - 128.0) / 128.0);
                else out.push_back(static_cast<int16_t>(Le(&b[f], 2)) / 32768.0);
            }
            return out;
        }
        at = body + size + (size & 1);
    }
    return out;
}

std::vector<double> Resample(const std::vector<double>& in, unsigned from, unsigned to)
{
    std::vector<double> out;
    if (in.empty() || from == 0) return out;
    const size_t n = in.size() * to / from;
    for (size_t i = 0; i < n; ++i) {
        const double at = static_cast<double>(i) * from / to;
        const size_t k = static_cast<size_t>(at);
        const double f = at - static_cast<double>(k);
        const double a = in[std::min(k, in.size() - 1)];
        const double c = in[std::min(k + 1, in.size() - 1)];
        out.push_back(a + (c - a) * f);
    }
    return out;
}

int Match(int argc, char** args)
{
    std::ifstream in(args[0], std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned rate = static_cast<unsigned>(std::atoi(args[1]));
    std::vector<double> capture;
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        capture.push_back(static_cast<int16_t>(Le(reinterpret_cast<const unsigned char*>(&raw[i]), 2)) / 32768.0);
    // The last sound ends at the last sample clearly above the noise floor.
    size_t end = capture.size();
    while (end > 0 && std::fabs(capture[end - 1]) < 0.01) --end;
    if (end == 0) {
        std::fprintf(stderr, "xwatch: the capture holds no sound\n");
        return 1;
    }
    for (int w = 2; w < argc; ++w) {
        unsigned waveRate = 0;
        const std::vector<double> original = ReadWave(args[w], waveRate);
        const std::vector<double> wave = Resample(original, waveRate, rate);
        if (wave.empty()) {
            std::fprintf(stderr, "xwatch: %s is no PCM wave\n", args[w]);
            return 2;
        }
        // The wave may end in quiet samples that the noise floor cut off.
        size_t waveEnd = wave.size();
        while (waveEnd > 0 && std::fabs(wave[waveEnd - 1]) < 0.01) --waveEnd;
        const long shift = static_cast<long>(rate / 50);
        double best = 0;
        for (long s = -shift; s <= shift; ++s) {
            double dot = 0;
            double ww = 0;
            double cc = 0;
            for (size_t i = 0; i < wave.size(); ++i) {
                const long c = static_cast<long>(end) - static_cast<long>(waveEnd) + static_cast<long>(i) + s;
                const double v = c >= 0 && c < static_cast<long>(capture.size()) ? capture[static_cast<size_t>(c)] : 0.0;
                dot += v * wave[i];
                ww += wave[i] * wave[i];
                cc += v * v;
            }
            if (ww > 0 && cc > 0) best = std::max(best, dot / std::sqrt(ww * cc));
        }
        std::printf("%s %d\n", args[w], static_cast<int>(std::lround(best * 100)));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "pads" && argc == 10) return WatchPads(argv + 2);
    if (mode == "popup" && argc == 5) return WatchPopup(argv + 2);
    if (mode == "match" && argc >= 5) return Match(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: xwatch pads X0 Y0 X1 Y1 X2 Y2 X3 Y3\n"
                 "       xwatch popup X Y TIMEOUT-MS\n"
                 "       xwatch match CAPTURE RATE WAVE...\n");
    return 2;
}
