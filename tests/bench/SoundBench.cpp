// How long a synchronous sndPlaySoundA or Beep blocks, against the sound's own
// length, on whatever ALSA's default output is (sound-latency.sh points it at
// a PulseAudio null sink, which plays in real time).
//
// The start latency (call to the first sample leaving the output) is taken
// from inside the play: snd_pcm_writei is wrapped here, and when it returns
// the output's delay tells when sample 0 was played.
#include "platform/Sound.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0, Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); }

// Filled by the wrapper during one play.
struct Probe {
    bool armed = false;
    bool seen = false;
    Clock::time_point call;
    double setupMs = 0;  // call to the first write
    double startMs = NAN;  // call to the first sample played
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
    std::string str() const {
        if (v.empty()) return "      n/a             ";
        double sum = 0;
        for (double x : v) sum += x;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%7.1f (%6.1f..%6.1f)", sum / static_cast<double>(v.size()), *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return buf;
    }
};

struct Result {
    double blockMs;
    double setupMs;
    double startMs;
};

template <class F>
Result timed(F play) {
    g_probe = Probe{};
    g_probe.armed = true;
    g_probe.call = Clock::now();
    const bool ok = play();
    const auto end = Clock::now();
    g_probe.armed = false;
    if (!ok) {
        std::fprintf(stderr, "sound-bench: a play failed: is the output there?\n");
        std::exit(1);
    }
    return {msSince(g_probe.call, end), g_probe.setupMs, g_probe.startMs};
}

void row(const char* what, double lengthMs, int plays, const std::vector<Result>& rs) {
    Stats block, over, setup, start;
    for (const Result& r : rs) {
        block.add(r.blockMs);
        over.add(r.blockMs - lengthMs);
        setup.add(r.setupMs);
        start.add(r.startMs);
    }
    std::printf("%-30s %7.1f %5d  %s  %s  %s  %s\n", what, lengthMs, plays, block.str().c_str(), over.str().c_str(), setup.str().c_str(),
                start.str().c_str());
}

}  // namespace

// Wraps libasound's write: one probe per play, on its first write.
extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    using Fn = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
    const bool first = g_probe.armed && !g_probe.seen;
    if (first) {
        g_probe.seen = true;
        g_probe.setupMs = msSince(g_probe.call, Clock::now());
    }
    const snd_pcm_sframes_t n = real(pcm, buffer, size);
    snd_pcm_sframes_t delay = 0;
    unsigned rate = 0;
    int dir = 0;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    // Only a write that lasted over a buffer's worth of playing gives a
    // figure: before that the output has not yet reported its timing (or, for
    // a sound that fits the buffer, not even started).
    snd_pcm_uframes_t bufferFrames = 0;
    if (first && n > 0 && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING && snd_pcm_hw_params_current(pcm, hw) == 0 &&
        snd_pcm_hw_params_get_rate(hw, &rate, &dir) == 0 && rate > 0 && snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames) == 0 &&
        static_cast<snd_pcm_uframes_t>(n) >= 2 * bufferFrames && snd_pcm_delay(pcm, &delay) == 0) {
        const double playedMs = 1000.0 * static_cast<double>(n - delay) / rate;
        g_probe.startMs = msSince(g_probe.call, Clock::now()) - playedMs;
    }
    return n;
}

// sound_bench [plays]           the table: every sound played several times
// sound_bench --first           one line: the first play of this process
// sound_bench --first-warmed    one line: a 10 ms silent play, then the first
// The first play is asked for as the game does it, after auxGetNumDevs.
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
    auto play = [&](size_t i) { return timed([&] { return sndPlaySoundA(reinterpret_cast<LPCSTR>(waves[i].data()), SND_MEMORY | SND_NODEFAULT) != FALSE; }); };
    const double padMs = sounds[0].seconds * 1000;

    if (mode == "--first" || mode == "--first-warmed") {
        double warmMs = 0;
        if (mode == "--first-warmed") {
            std::vector<unsigned char> silence = makeWave(22050, 0.01, 0);
            warmMs = timed([&] { return sndPlaySoundA(reinterpret_cast<LPCSTR>(silence.data()), SND_MEMORY | SND_NODEFAULT) != FALSE; }).blockMs;
        }
        const Result r = timed([&] { return auxGetNumDevs() == 1 && sndPlaySoundA(reinterpret_cast<LPCSTR>(waves[0].data()), SND_MEMORY | SND_NODEFAULT) != FALSE; });
        std::printf("%.1f %.1f %.1f\n", warmMs, r.blockMs, r.blockMs - padMs);
        return 0;
    }

    const int plays = mode.empty() ? 8 : std::max(1, std::atoi(mode.c_str()));
    std::printf("all times in ms; mean (min..max); overshoot = blocking - length; setup = call to first write;\n");
    std::printf("start = call to the first sample played, as the output's delay reports it\n\n");
    std::printf("%-30s %7s %5s  %-22s  %-22s  %-22s  %-22s\n", "sound", "length", "plays", "blocking", "overshoot", "setup", "start");
    row("first play of this process", padMs, 1, {play(0)});
    for (size_t i = 0; i < std::size(sounds); ++i) {
        std::vector<Result> rs;
        for (int k = 0; k < plays; ++k) rs.push_back(play(i));
        row(sounds[i].name, sounds[i].seconds * 1000, plays, rs);
    }
    {
        std::vector<Result> rs;
        for (int k = 0; k < plays; ++k)
            rs.push_back(timed([&] { return auxGetNumDevs() == 1 && sndPlaySoundA(reinterpret_cast<LPCSTR>(waves[0].data()), SND_MEMORY | SND_NODEFAULT) != FALSE; }));
        row("auxGetNumDevs + pad tone", padMs, plays, rs);
    }
    const DWORD beeps[][2] = {{265, 460}, {440, 100}, {50, 460}};
    for (const auto& b : beeps) {
        std::vector<Result> rs;
        for (int k = 0; k < plays; ++k) rs.push_back(timed([&] { return Beep(b[0], b[1]) != FALSE; }));
        char name[40];
        std::snprintf(name, sizeof name, "Beep %u Hz", b[0]);
        row(name, b[1], plays, rs);
    }
    return 0;
}
