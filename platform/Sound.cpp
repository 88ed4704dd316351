// sndPlaySoundA, auxGetNumDevs and Beep on ALSA's "default" PCM.
//
// Every play opens the default output, writes the whole sound, drains and
// closes it, so a play returns when its last sample has been heard and no
// device stays held between sounds (a plain hw device without dmix could not
// be opened by anyone else meanwhile). Opening costs about 2 ms.
//
// There is no warm-up play: on PulseAudio the first sound of a process starts
// about 40 ms late, and only a drained play absorbs that, one of silence
// taking about 50 ms itself, so at first use it would cost more than it saves.
#include "platform/Sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// ALSA reports every failed open on stderr unless a handler takes the
// messages; on a machine without sound that would be one line per sound.
void quietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietErrorHandler); });
}

constexpr const char* kDevice = "default";
// Buffer length: a drain ends this much at most after the last sample is
// taken (on PulseAudio a 100 ms buffer makes a play up to 16 ms too long,
// 50 ms keeps it within a few), and it is still long enough not to underrun.
constexpr unsigned kLatencyUs = 50000;
// A RIFF image larger than this is taken as damaged.
constexpr uint64_t kMaxImageBytes = 64ull << 20;

struct PcmFormat {
    snd_pcm_format_t format;
    unsigned channels;
    unsigned rate;
    size_t frameBytes() const { return static_cast<size_t>(channels) * static_cast<size_t>(snd_pcm_format_physical_width(format) / 8); }
};

struct WaveImage {
    PcmFormat pcm{};
    const uint8_t* samples = nullptr;
    size_t frames = 0;
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Compares byte by byte and stops at the first difference, so a short image
// that is not RIFF is never read past its first wrong byte.
bool tagIs(const uint8_t* p, const char* tag) {
    for (int i = 0; i < 4; ++i)
        if (p[i] != static_cast<uint8_t>(tag[i])) return false;
    return true;
}

// The caller gives no length: the RIFF header's own size bounds every read.
bool parseWave(const uint8_t* image, WaveImage& out) {
    if (!image || !tagIs(image, "RIFF")) return false;
    const uint64_t riffSize = le32(image + 4);
    if (riffSize < 4 || riffSize + 8 > kMaxImageBytes) return false;
    if (!tagIs(image + 8, "WAVE")) return false;
    const uint64_t end = riffSize + 8;

    const uint8_t* fmt = nullptr;
    uint64_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    uint64_t pos = 12;
    while (pos + 8 <= end && !(fmt && data)) {
        const uint8_t* chunk = image + pos;
        const uint64_t size = std::min<uint64_t>(le32(chunk + 4), end - pos - 8);
        if (!fmt && tagIs(chunk, "fmt ")) {
            fmt = chunk + 8;
            fmtSize = size;
        } else if (!data && tagIs(chunk, "data")) {
            data = chunk + 8;
            dataSize = size;
        }
        pos += 8 + size + (size & 1);
    }
    if (!fmt || !data || fmtSize < 16) return false;

    const uint16_t tag = le16(fmt);
    const uint16_t channels = le16(fmt + 2);
    const uint32_t rate = le32(fmt + 4);
    const uint16_t bits = le16(fmt + 14);
    if (tag != 1 || channels < 1 || channels > 2 || rate == 0) return false;
    if (bits == 8)
        out.pcm.format = SND_PCM_FORMAT_U8;
    else if (bits == 16)
        out.pcm.format = SND_PCM_FORMAT_S16_LE;
    else
        return false;
    out.pcm.channels = channels;
    out.pcm.rate = rate;
    out.samples = data;
    out.frames = static_cast<size_t>(dataSize / out.pcm.frameBytes());
    return true;
}

class Output {
public:
    ~Output() {
        if (m_pcm) snd_pcm_close(m_pcm);
    }
    bool open(const PcmFormat& f) {
        silenceAlsa();
        if (snd_pcm_open(&m_pcm, kDevice, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            m_pcm = nullptr;
            return false;
        }
        m_frameBytes = f.frameBytes();
        return snd_pcm_set_params(m_pcm, f.format, SND_PCM_ACCESS_RW_INTERLEAVED, f.channels, f.rate, 1, kLatencyUs) == 0;
    }
    bool write(const uint8_t* p, size_t frames) {
        while (frames > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, p, frames);
            if (n < 0) {
                if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            p += static_cast<size_t>(n) * m_frameBytes;
            frames -= static_cast<size_t>(n);
        }
        return true;
    }
    bool drain() { return snd_pcm_drain(m_pcm) == 0; }

private:
    snd_pcm_t* m_pcm = nullptr;
    size_t m_frameBytes = 0;
};

}  // namespace

BOOL sndPlaySoundA(LPCSTR pszSound, UINT fuSound) {
    // SND_NODEFAULT needs nothing: no default sound is ever played instead.
    if (!(fuSound & SND_MEMORY) || (fuSound & SND_ASYNC)) return FALSE;
    WaveImage wave;
    if (!parseWave(reinterpret_cast<const uint8_t*>(pszSound), wave)) return FALSE;
    Output out;
    if (!out.open(wave.pcm) || !out.write(wave.samples, wave.frames) || !out.drain()) return FALSE;
    return TRUE;
}

UINT auxGetNumDevs() {
    silenceAlsa();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return 0;
    snd_pcm_close(pcm);
    return 1;
}

namespace {

constexpr unsigned kBeepRate = 44100;
constexpr int16_t kBeepAmplitude = 12000;
constexpr unsigned kFadeFrames = kBeepRate * 5 / 1000;  // 5 ms

// Fills frames [first, first + count) of a beep of total frames: a sine from a
// 32-bit phase accumulator (the period need not be a whole number of samples)
// with a linear fade at both ends.
void synthesise(int16_t* out, size_t count, uint64_t first, uint64_t total, uint32_t step, uint32_t& phase) {
    const uint64_t fade = std::min<uint64_t>(kFadeFrames, total / 2);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t n = first + i;
        double gain = 1.0;
        if (fade > 0) {
            if (n < fade)
                gain = static_cast<double>(n) / static_cast<double>(fade);
            else if (total - n <= fade)
                gain = static_cast<double>(total - n - 1) / static_cast<double>(fade);
        }
        const double angle = static_cast<double>(phase) * (2.0 * std::numbers::pi / 4294967296.0);
        out[i] = static_cast<int16_t>(std::lround(kBeepAmplitude * gain * std::sin(angle)));
        phase += step;
    }
}

}  // namespace

BOOL Beep(DWORD dwFreq, DWORD dwDuration) {
    if (dwFreq < 37 || dwFreq > 32767) return FALSE;
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::milliseconds(dwDuration);
    const uint64_t total = static_cast<uint64_t>(dwDuration) * kBeepRate / 1000;
    // Above half the sample rate a tone cannot be sampled (it would alias to
    // a lower, audible pitch): such a beep is silence of its length.
    const uint32_t step = 2 * dwFreq < kBeepRate ? static_cast<uint32_t>(std::llround(static_cast<double>(dwFreq) * 4294967296.0 / kBeepRate)) : 0;

    Output out;
    bool played = out.open({SND_PCM_FORMAT_S16_LE, 1, kBeepRate});
    uint32_t phase = 0;
    int16_t block[1024];
    for (uint64_t done = 0; played && done < total;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(std::size(block), total - done));
        synthesise(block, n, done, total, step, phase);
        played = out.write(reinterpret_cast<const uint8_t*>(block), n);
        done += n;
    }
    if (played) played = out.drain();
    // Without output (or when it fails) the beep still takes its length.
    if (!played) std::this_thread::sleep_until(start + length);
    return TRUE;
}
