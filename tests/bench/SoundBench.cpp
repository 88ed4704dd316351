// How long a synchronous sndPlaySoundA or Beep blocks, against the sound's own
// length, on whatever ALSA's default output is (sound-latency.sh points it at
// a PulseAudio null sink, which plays in real time).
//
// Plays come both back to back and after pauses of random length, as a
// player's clicks do: on a sink that works in blocks, a play that follows the
// last one at once starts in step with the blocks, one after a pause anywhere
// within a block.
#include "platform/sound/Sound.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0, Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); }

// Filled by the write wrapper during one play (on the sound thread, which
// hands the play back through a lock).
struct Probe {
    bool armed = false;
    bool seen = false;
    Clock::time_point call;
    double setupMs = NAN;  // call to the first write
} g_probe;

std::vector<unsigned char> makeWave(unsigned rate, double seconds, double freq) {
    const auto frames = static_cast<uint32_t>(std::lround(rate * seconds));
    std::vector<unsigned char> w(44 + frames + (frames & 1));
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) w[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        w[at] = static_cast<unsigned char>(v);
        w[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    std::memcpy(&w[0], "RIFF", 4);
    put32(4, static_cast<uint32_t>(w.size() - 8));
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate);
    put16(32, 1);
    put16(34, 8);
    std::memcpy(&w[36], "data", 4);
    put32(40, frames);
    for (uint32_t i = 0; i < frames; ++i) w[44 + i] = static_cast<unsigned char>(std::lround(128 + 90 * std::sin(2 * std::numbers::pi * freq * i / rate)));
    return w;
}

struct Stats {
    std::vector<double> v;
    void add(double x) {
        if (!std::isnan(x)) v.push_back(x);
    }
    double at(double q) const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[static_cast<size_t>(std::lround(q * static_cast<double>(s.size() - 1)))];
    }
    std::string str() const {
        if (v.empty()) return "n/a";
        double sum = 0;
        for (double x : v) sum += x;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%7.1f (%6.1f..%6.1f)", sum / static_cast<double>(v.size()), at(0), at(1));
        return buf;
    }
    // Overshoots: median, 90th percentile, and how many are beyond +-10 ms.
    std::string spread() const {
        if (v.empty()) return "";
        const long out = std::count_if(v.begin(), v.end(), [](double x) { return std::fabs(x) > 10; });
        char buf[96];
        std::snprintf(buf, sizeof buf, "med %5.1f p90 %5.1f  >10ms %3ld%%", at(0.5), at(0.9), out * 100 / static_cast<long>(v.size()));
        return buf;
    }
};

struct Result {
    bool ok;
    double blockMs;
    double setupMs;
};

Result timed(const std::function<bool()>& play) {
    g_probe = Probe{};
    g_probe.armed = true;
    g_probe.call = Clock::now();
    const bool ok = play();
    const auto end = Clock::now();
    g_probe.armed = false;
    return {ok, msSince(g_probe.call, end), g_probe.setupMs};
}

Result mustPlay(const std::function<bool()>& play) {
    const Result r = timed(play);
    if (!r.ok) {
        std::fprintf(stderr, "sound-bench: a play failed: is the output there?\n");
        std::exit(1);
    }
    return r;
}

void header() {
    std::printf("all times in ms; mean (min..max); overshoot = blocking - length; setup = call to the first write\n\n");
    std::printf("%-34s %7s %5s  %-22s  %-22s  %-29s  %-22s\n", "sound", "length", "plays", "blocking", "overshoot", "", "setup");
}

void row(const char* what, double lengthMs, const std::vector<Result>& rs) {
    Stats block, over, setup;
    for (const Result& r : rs) {
        block.add(r.blockMs);
        over.add(r.blockMs - lengthMs);
        setup.add(r.setupMs);
    }
    std::printf("%-34s %7.1f %5zu  %-22s  %-22s  %-29s  %s\n", what, lengthMs, rs.size(), block.str().c_str(), over.str().c_str(), over.spread().c_str(),
                setup.str().c_str());
    std::fflush(stdout);
}

bool playWave(const std::vector<unsigned char>& w) { return sndPlaySoundA(reinterpret_cast<LPCSTR>(w.data()), SND_MEMORY | SND_NODEFAULT) != FALSE; }
// As a pad plays its tone: the device count first, then the sound.
bool playAsPad(const std::vector<unsigned char>& w) { return auxGetNumDevs() == 1 && playWave(w); }

}  // namespace

// Wraps libasound's write to see when a play first writes.
extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    using Fn = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
    if (g_probe.armed && !g_probe.seen) {
        g_probe.seen = true;
        g_probe.setupMs = msSince(g_probe.call, Clock::now());
    }
    return real(pcm, buffer, size);
}

// sound_bench [plays]            the table: every sound played several times
// sound_bench --first            one line: the first pad tone of this process,
//                                after a pause as long as a start-up
// sound_bench --first-prepared   the same after PrepareSoundOutput
// sound_bench --stalled PID      the calls while the sound server PID is
//                                stopped, then after it goes on
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    struct Sound {
        const char* name;
        unsigned rate;
        double seconds;
    };
    const Sound sounds[] = {
        {"pad tone 22050 Hz", 22050, 0.46},
        {"short 22050 Hz", 22050, 0.05},
        {"failure 11025 Hz", 11025, 0.92},
        {"fanfare-long 11025 Hz", 11025, 2.07},
    };
    std::vector<std::vector<unsigned char>> waves;
    for (const Sound& s : sounds) waves.push_back(makeWave(s.rate, s.seconds, 440));
    const std::vector<unsigned char>& pad = waves[0];
    const double padMs = sounds[0].seconds * 1000;
    std::mt19937 random(std::random_device{}());
    auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300)); };

    if (mode == "--first" || mode == "--first-prepared") {
        if (mode == "--first-prepared") platform::PrepareSoundOutput();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pause();
        const Result r = mustPlay([&] { return playAsPad(pad); });
        std::printf("%.1f %.1f\n", r.blockMs, r.blockMs - padMs);
        return 0;
    }

    if (mode == "--stalled" && argc > 2) {
        const pid_t server = static_cast<pid_t>(std::atoi(argv[2]));
        mustPlay([&] { return playAsPad(pad); });
        std::printf("with the server stopped (SIGSTOP); a 460 ms pad tone or beep\n");
        kill(server, SIGSTOP);
        for (int i = 1; i <= 3; ++i) {
            const Result aux = timed([] { return auxGetNumDevs() == 1; });
            const Result wave = timed([&] { return playWave(pad); });
            const Result beep = timed([] { return Beep(265, 460) != FALSE; });
            std::printf("  round %d: auxGetNumDevs %s after %6.1f   sndPlaySoundA %s after %6.1f   Beep after %6.1f\n", i, aux.ok ? "1" : "0", aux.blockMs,
                        wave.ok ? "TRUE " : "FALSE", wave.blockMs, beep.blockMs);
        }
        std::thread stopper;
        kill(server, SIGCONT);
        int tries = 0;
        const auto resumed = Clock::now();
        while (!playAsPad(pad) && ++tries < 50) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::printf("after SIGCONT: a pad tone plays again after %d failed tries, %.1f ms\n", tries, msSince(resumed, Clock::now()));
        const std::vector<unsigned char> long2 = makeWave(22050, 2.0, 440);
        stopper = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(server, SIGSTOP);
        });
        const Result mid = timed([&] { return playWave(long2); });
        stopper.join();
        std::printf("server stopped 300 ms into a 2000 ms sound: sndPlaySoundA %s after %.1f\n", mid.ok ? "TRUE" : "FALSE", mid.blockMs);
        kill(server, SIGCONT);
        return 0;
    }

    const int plays = mode.empty() ? 8 : std::max(1, std::atoi(mode.c_str()));
    header();
    for (size_t i = 0; i < std::size(sounds); ++i) {
        std::vector<Result> rs;
        for (int k = 0; k < plays; ++k) rs.push_back(mustPlay([&] { return playWave(waves[i]); }));
        row((std::string(sounds[i].name) + ", back to back").c_str(), sounds[i].seconds * 1000, rs);
    }
    for (const bool asPad : {false, true}) {
        std::vector<Result> rs;
        for (int k = 0; k < plays; ++k) {
            pause();
            rs.push_back(mustPlay([&] { return asPad ? playAsPad(pad) : playWave(pad); }));
        }
        row(asPad ? "auxGetNumDevs + pad tone, paused" : "pad tone, paused 0-300 ms", padMs, rs);
    }
    const DWORD beeps[][2] = {{265, 460}, {440, 100}, {50, 460}};
    for (const auto& b : beeps) {
        std::vector<Result> rs;
        for (int k = 0; k < plays; ++k) {
            pause();
            rs.push_back(timed([&] { return Beep(b[0], b[1]) != FALSE; }));
        }
        char name[48];
        std::snprintf(name, sizeof name, "Beep %u Hz, paused", b[0]);
        row(name, b[1], rs);
    }
    return 0;
}
