/*
 * Builds mono sounds by adding harmonic voices into a buffer of doubles. A public function sizes
 * the buffer with silence, calls AddVoice for its notes, and calls Finish last. AddVoice mixes
 * onto what is already there, so notes may overlap and the sum may exceed 1 until Finish scales
 * it. Pitch, harmonic loudness and envelope come in as callables taking seconds since the start of
 * the voice, not of the sound.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace art {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Raised-cosine ramp from 0 to 1 over `length` seconds.
double Ramp(double t, double length) {
    // The clamps allow times outside the ramp. Callers use Ramp(length - t, fade) as a fade-out
    // that reaches 0 at the end of a note.
    if (t <= 0.0) return 0.0;
    if (t >= length) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
}

// Scales the loudest sample to `peak` and adds a little triangular dither, so that
// quiet tails fade smoothly at 8 bits. The dither is seeded: every run writes the
// same bytes.
void Finish(Sound& sound, double peak) {
    double loudest = 0.0;
    for (double s : sound.samples) loudest = std::max(loudest, std::abs(s));
    // A silent buffer gets gain 0 instead of a division by zero and ends up holding dither alone.
    const double gain = loudest > 0.0 ? peak / loudest : 0.0;
    std::uint32_t state = 0x2545f491u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits, since the low bits of such a generator repeat quickly; the
        // result lies in [0, 1).
        return (state >> 8) / static_cast<double>(1u << 24);
    };
    const double lsb = sound.bitsPerSample == 8 ? 1.0 / 127.0 : 1.0 / 32767.0;
    // The difference of two draws is triangular between -1 and 1, so the dither stays within half
    // an output step of the scaled sample.
    for (double& s : sound.samples) s = s * gain + (next() - next()) * lsb * 0.5;
}

// One voice with a phase accumulator (pitch may glide or wobble) and harmonics
// whose loudness the caller chooses per moment.
template <typename Pitch, typename Harmonics, typename Envelope>
void AddVoice(Sound& sound, double start, double length, Pitch pitch, int harmonics, Harmonics amplitude,
              Envelope envelope) {
    const int rate = sound.sampleRate;
    const auto first = static_cast<std::size_t>(std::lround(start * rate));
    const auto count = static_cast<std::size_t>(std::lround(length * rate));
    double phase = 0.0;
    // A voice that would run past the buffer is cut off there; the buffer never grows.
    for (std::size_t i = 0; i < count && first + i < sound.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = pitch(t);
        const double env = envelope(t);
        double v = 0.0;
        for (int n = 1; n <= harmonics; ++n) {
            // At 22050 Hz the limit is 9922.5 Hz, so the tenth harmonic of 880 Hz, at 8800 Hz,
            // still sounds.
            if (n * f >= 0.45 * rate) break;  // stay below the Nyquist limit
            // The 0.3 * n offset makes harmonics start away from zero, so the envelope must begin
            // at 0 to avoid a click.
            v += amplitude(n, t, env) * std::sin(kTwoPi * n * phase + 0.3 * n);
        }
        sound.samples[first + i] += env * v;
        // Phase counts cycles. Summing f / rate keeps the wave continuous while the pitch moves,
        // and dropping whole cycles is harmless because n is an integer.
        phase += f / rate;
        phase -= std::floor(phase);
    }
}

}  // namespace

Sound PadTone(double frequency) {
    Sound sound{22050, 8, std::vector<double>(10584, 0.0)};
    const double length = static_cast<double>(sound.samples.size()) / sound.sampleRate;
    const double weights[] = {1.0, 0.42, 0.20, 0.10, 0.05, 0.025};
    auto envelope = [length](double t) { return Ramp(t, 0.012) * Ramp(length - t, 0.05) * std::exp(-2.6 * t); };
    // Upper harmonics die away faster than the fundamental. The table has six weights, so n must
    // not exceed 6.
    auto harmonic = [&weights](int n, double t, double) {
        return weights[n - 1] * std::exp(-3.2 * (n - 1) * t);
    };
    AddVoice(sound, 0.0, length, [frequency](double) { return frequency; }, 6, harmonic, envelope);
    // a faint second voice a little sharp gives the tone some shimmer
    AddVoice(sound, 0.0, length, [frequency](double) { return frequency * 1.0035; }, 2,
             [](int n, double, double) { return n == 1 ? 0.22 : 0.06; }, envelope);
    Finish(sound, 0.86);
    return sound;
}

Sound FailureSound() {
    Sound sound{11025, 8, std::vector<double>(10144, 0.0)};
    auto buzz = [](int n, double, double) { return 1.0 / std::pow(n, 1.25); };
    struct Note {
        double start, length, from, to;
    };
    // The first note ends at 0.32 s and the second starts at 0.36 s, leaving a short silence
    // between them.
    const Note notes[] = {{0.00, 0.32, 147.0, 143.0}, {0.36, 0.56, 104.0, 88.0}};
    for (const Note& note : notes) {
        auto pitch = [note](double t) { return note.from + (note.to - note.from) * (t / note.length); };
        auto envelope = [note](double t) {
            // Loudness swings between 0.78 and 1.0 seven times a second.
            const double wobble = 1.0 - 0.22 * (0.5 + 0.5 * std::sin(kTwoPi * 7.0 * t));
            return Ramp(t, 0.012) * Ramp(note.length - t, 0.045) * wobble * std::exp(-0.9 * t);
        };
        AddVoice(sound, note.start, note.length, pitch, 24, buzz, envelope);
        // a second voice out of tune against the first: the beating sounds wrong
        AddVoice(sound, note.start, note.length, [pitch](double t) { return pitch(t) * 1.029; }, 24,
                 [](int n, double, double) { return 0.7 / std::pow(n, 1.25); }, envelope);
    }
    Finish(sound, 0.8);
    return sound;
}

Sound Fanfare() {
    Sound sound{22050, 8, std::vector<double>(45644, 0.0)};
    const double length = static_cast<double>(sound.samples.size()) / sound.sampleRate;
    // brass-like: the louder the note, the brighter its upper harmonics
    auto brass = [](int n, double, double env) {
        // At env 1 each harmonic step is scaled by 0.85, at env 0.2 by 0.41; the fundamental is
        // unaffected.
        return std::pow(0.30 + 0.55 * env, n - 1) / std::pow(n, 0.7);
    };
    const double rising[] = {220.0, 265.0, 330.0, 440.0};
    for (int i = 0; i < 4; ++i) {
        // Notes last 0.2 s but start 0.13 s apart, so neighbours overlap by 0.07 s. The last one
        // ends at 0.59 s, just after the chord enters.
        const double start = 0.13 * i;
        const double noteLength = 0.2;
        AddVoice(
            sound, start, noteLength, [f = rising[i]](double) { return f; }, 10, brass,
            [noteLength](double t) {
                return Ramp(t, 0.014) * (0.65 + 0.35 * std::exp(-t / 0.05)) * Ramp(noteLength - t, 0.06);
            });
    }
    const double chordStart = 0.55;
    const double chordLength = length - chordStart;
    struct Voice {
        double frequency, level;
    };
    const Voice chord[] = {{440.0, 1.0}, {330.0, 0.7}, {220.0, 0.75}, {880.0, 0.22}};
    for (const Voice& v : chord) {
        auto pitch = [f = v.frequency](double t) {
            // The vibrato waits 0.25 s, then deepens over 0.3 s to 0.4 percent of the pitch.
            return f * (1.0 + 0.004 * Ramp(t - 0.25, 0.3) * std::sin(kTwoPi * 5.2 * t));
        };
        auto envelope = [chordLength, level = v.level](double t) {
            return level * Ramp(t, 0.03) * (0.7 + 0.3 * std::exp(-t / 0.08)) * std::exp(-0.55 * t) *
                   Ramp(chordLength - t, 0.35);
        };
        AddVoice(sound, chordStart, chordLength, pitch, 10, brass, envelope);
    }
    Finish(sound, 0.86);
    return sound;
}

}  // namespace art
