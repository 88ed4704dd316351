// sndPlaySoundA, auxGetNumDevs and Beep on ALSA's "default" PCM.
//
// Every ALSA call runs on one sound thread, and the caller waits for it with
// deadlines: a bound for opening the output, then the sound's length and a
// margin. A stalled sound server thus stalls only that thread. No open flag
// can bound the open itself: PulseAudio's plugin waits up to 30 s for a
// stopped server, SND_PCM_NONBLOCK or not. While a call that was given up on
// is still inside ALSA, every further call finds no output at once, so the
// game goes on with the beeps' silent waits until the server answers again.
//
// Every play opens the output anew (a sound has its own format, and the
// configuration may have changed) and writes without blocking. It returns
// when the sound's length has passed since the call, once the output has
// taken all but how late it started, and the sound thread then hands the
// output the rest: what the caller shows for the sound (a pad's light)
// lasts exactly as long. No step waits without a deadline.
//
// The output of the last play stays open until the next play has ended, or
// for kLingerTime. A PulseAudio sink without rewinds
// renders its silence 50 ms ahead while no stream is attached, and a new
// stream waits for the rest of that block: each play started from an idle
// sink blocked 0 to 50 ms too long, depending on where in the block it came.
// A stream that stays attached, even stopped, keeps the sink on its short
// blocks. PrepareSoundOutput attaches one before the first play.
//
// An output that plays through a sound server (ALSA's I/O plugins: the pulse
// plugin, to PulseAudio or to PipeWire's pulse server) is not drained: the
// plugin's drain waits for the server to report its sink empty, which
// PipeWire does three of its cycles later (12 to 18 ms at its usual 256
// frames), so every play ended that much late. Left running, the rest plays
// out all the same while the output stays attached.
//
// After a play on a server's output the sound thread opens the next output
// ahead, in the same format: a PipeWire stream takes 6 to 10 ms to open and
// set up (PulseAudio's 2), which a pad's light would show on every tone. The
// next play of that format takes it while the configuration is unchanged.
// Outputs are opened ahead in the two formats played last, and before the
// first play in those of the program's own WAVE resources, most used first.
//
// Every output a server connects has a thread of the server's library that
// wakes about once a second for as long as it stays open. So nothing stays
// open longer than kLingerTime after the last play or the last
// PrepareSoundOutput, and the sound thread itself ends then too: a program
// that waits for its user wakes for nothing. The next call starts it anew.
#include "platform/sound/Sound.h"

#include "platform/internal/Resources.h"
#include "platform/sound/Priority.h"

#include <QDir>
#include <QStringList>
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// ALSA reports every failed open on stderr unless a handler takes the
// messages; on a machine without sound that would be one line per sound.
void quietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// libasound is loaded by the sound thread when it first has work: a start
// without sound neither maps the library nor pays for its relocations
// (about 0.3 MB and half a millisecond). Without the library there is
// no output, as without a sound card.
struct AlsaLibrary {
#define QUORVEL_ALSA(X)                                                                                  \
    X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_state) X(snd_pcm_recover) X(snd_pcm_delay) X(snd_pcm_writei) \
    X(snd_pcm_wait) X(snd_pcm_start) X(snd_pcm_set_params) X(snd_pcm_get_params) X(snd_pcm_drop)          \
    X(snd_pcm_drain) X(snd_pcm_avail) X(snd_pcm_type) X(snd_config_update) X(snd_lib_error_set_handler)
#define QUORVEL_ALSA_POINTER(name) decltype(&::name) name = nullptr;
    QUORVEL_ALSA(QUORVEL_ALSA_POINTER)
#undef QUORVEL_ALSA_POINTER
    bool loaded = false;

    void load()
    {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        bool all = true;
#define QUORVEL_ALSA_LOOKUP(name)                                                  \
    name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));           \
    all = all && name != nullptr;
        QUORVEL_ALSA(QUORVEL_ALSA_LOOKUP)
#undef QUORVEL_ALSA_LOOKUP
#undef QUORVEL_ALSA
        if (!all) {
            dlclose(library);
            return;
        }
        snd_lib_error_set_handler(quietErrorHandler);
        loaded = true;  // stays loaded: the library keeps its configuration cache
    }
};

// Written by the sound thread before its first task, read only by it after.
AlsaLibrary alsa;

// Bytes of one sample of the formats the parser and the beeps give.
size_t SampleBytes(snd_pcm_format_t format) { return format == SND_PCM_FORMAT_U8 ? 1 : 2; }

constexpr const char* kDevice = "default";
// The output's buffer. PulseAudio runs a sink in blocks of about a quarter of
// the shortest buffer attached, and a play starts on such a block: 20 ms
// keeps that within about 5 ms and still leaves the sound thread 15 ms to
// come back before the output runs dry.
constexpr unsigned kLatencyUs = 20000;
// A working output opens in a few milliseconds; one that takes this long is
// stalled.
constexpr auto kOpenBound = milliseconds(500);
// How much longer than its sound a play may take once the output is open:
// the output's start and its buffer, with room for a loaded machine.
constexpr auto kTailBound = milliseconds(250);
// The caller waits this much past the sound thread's own deadline, so that
// a play ending at that deadline is still seen to end.
constexpr auto kGrace = milliseconds(50);
// How long the outputs stay attached, and the sound thread runs, while no
// other play comes.
constexpr auto kLingerTime = milliseconds(700);
// Formats kept open ahead.
constexpr size_t kSpareFormats = 2;
// PipeWire's pulse server reports a delay that stops short of its end, by
// a millisecond or two: a delay that stays put this close to where the play
// ends, for kSettle, ends it too.
constexpr auto kFloor = milliseconds(3);
constexpr auto kSettle = milliseconds(10);
// How late an output may start a sound: PulseAudio's sink starts a stream on
// its next block, 50 ms at most when no stream was attached.
constexpr auto kStartBound = milliseconds(50);
// How far ahead of playing them a server's sink takes the last frames: a
// block, about a quarter of its latency.
constexpr auto kAheadBound = milliseconds(50);
// A play this soon after the same thread counted the devices follows from
// that count.
constexpr auto kProbeGap = milliseconds(5);
// A RIFF image larger than this is taken as damaged.
constexpr uint64_t kMaxImageBytes = 64ull << 20;
constexpr size_t kBlockFrames = 1024;

struct PcmFormat {
    snd_pcm_format_t format;
    unsigned channels;
    unsigned rate;
    size_t frameBytes() const { return static_cast<size_t>(channels) * SampleBytes(format); }
    bool operator==(const PcmFormat&) const = default;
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

// ---- what is played ---------------------------------------------------------

// The frames of one sound, handed out block by block, in order. It belongs to
// the sound thread: a caller that gave up may free its own data meanwhile.
class Source {
public:
    Source(PcmFormat format, uint64_t frames, microseconds length) : m_format(format), m_frames(frames), m_length(length) {}
    virtual ~Source() = default;
    const PcmFormat& format() const { return m_format; }
    uint64_t frames() const { return m_frames; }
    microseconds length() const { return m_length; }
    // Frames [first, first + count), count at most kBlockFrames; valid until
    // the next call.
    virtual const uint8_t* block(uint64_t first, size_t count) = 0;
    // Goes over to the image's own format, for an output that refuses the
    // one given; false when there is no other.
    virtual bool useOwnFormat() { return false; }

protected:
    PcmFormat m_format;

private:
    uint64_t m_frames;
    microseconds m_length;
};

// 8-bit samples go out as 16-bit ones: PipeWire's pulse server (0.3.65, as
// in Debian 12) plays an 8-bit stream clipped and off its centre. Each 16-bit
// sample is the 8-bit one times 256, so an output that takes 8 bits gets the
// very bytes of the image. An output that refuses them gets the image's own
// (ALSA's plug does not convert 16 to 8 bits in front of the pulse plugin).
PcmFormat outputFormat(const PcmFormat& f) { return f.format == SND_PCM_FORMAT_U8 ? PcmFormat{SND_PCM_FORMAT_S16_LE, f.channels, f.rate} : f; }

class WaveSource : public Source {
public:
    explicit WaveSource(const WaveImage& wave)
        : Source(outputFormat(wave.pcm), wave.frames, microseconds(static_cast<int64_t>(wave.frames * 1000000ull / wave.pcm.rate))),
          m_own(wave.pcm),
          m_bytes(wave.samples, wave.samples + wave.frames * wave.pcm.frameBytes()) {
        if (m_own.format != SND_PCM_FORMAT_U8) return;
        m_wide.resize(2 * m_bytes.size());
        for (size_t i = 0; i < m_bytes.size(); ++i) m_wide[2 * i + 1] = static_cast<uint8_t>(m_bytes[i] ^ 0x80);  // little-endian (s - 128) * 256
    }
    const uint8_t* block(uint64_t first, size_t) override {
        return (m_wide.empty() ? m_bytes.data() : m_wide.data()) + first * format().frameBytes();
    }
    bool useOwnFormat() override {
        if (m_wide.empty()) return false;
        m_wide.clear();
        m_format = m_own;
        return true;
    }

private:
    PcmFormat m_own;
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_wide;  // the 16-bit form of 8-bit samples
};

constexpr unsigned kBeepRate = 44100;
constexpr int16_t kBeepAmplitude = 12000;
constexpr unsigned kFadeFrames = kBeepRate * 5 / 1000;  // 5 ms

// A sine from a 32-bit phase accumulator (the period need not be a whole
// number of samples) with a linear fade at both ends.
class BeepSource : public Source {
public:
    BeepSource(DWORD freq, DWORD ms)
        : Source({SND_PCM_FORMAT_S16_LE, 1, kBeepRate}, static_cast<uint64_t>(ms) * kBeepRate / 1000, milliseconds(ms)),
          // Above half the sample rate a tone cannot be sampled (it would
          // alias to a lower, audible pitch): such a beep is silence.
          m_step(2 * freq < kBeepRate ? static_cast<uint32_t>(std::llround(static_cast<double>(freq) * 4294967296.0 / kBeepRate)) : 0) {}

    const uint8_t* block(uint64_t first, size_t count) override {
        const uint64_t total = frames();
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
            const double angle = static_cast<double>(m_phase) * (2.0 * std::numbers::pi / 4294967296.0);
            m_block[i] = static_cast<int16_t>(std::lround(kBeepAmplitude * gain * std::sin(angle)));
            m_phase += m_step;
        }
        return reinterpret_cast<const uint8_t*>(m_block);
    }

private:
    uint32_t m_step;
    uint32_t m_phase = 0;
    int16_t m_block[kBlockFrames];
};

// ---- the output, on the sound thread ----------------------------------------

// Waits until the output takes frames again.
bool waitForRoom(snd_pcm_t* pcm, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const int ready = alsa.snd_pcm_wait(pcm, static_cast<int>(std::min<int64_t>(left, 1000)));
    return ready >= 0 || alsa.snd_pcm_recover(pcm, ready, 1) >= 0;
}

// `whenFull` runs once, the first time the output's buffer is full: the
// moment with the most time before the output needs the thread again.
template <class F>
bool writeAll(snd_pcm_t* pcm, Source& source, Clock::time_point deadline, F whenFull) {
    const size_t frameBytes = source.format().frameBytes();
    bool full = false;
    for (uint64_t done = 0; done < source.frames();) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kBlockFrames, source.frames() - done));
        const uint8_t* p = source.block(done, count);
        for (size_t left = count; left > 0;) {
            const snd_pcm_sframes_t n = alsa.snd_pcm_writei(pcm, p, left);
            if (n == -EAGAIN) {
                if (!full) {
                    full = true;
                    whenFull();
                }
                if (!waitForRoom(pcm, deadline)) return false;
            } else if (n < 0) {
                if (alsa.snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return false;
            } else {
                p += static_cast<size_t>(n) * frameBytes;
                left -= static_cast<size_t>(n);
            }
        }
        done += count;
    }
    return true;
}

// Until the output has taken the last frame, told by the output's delay: a
// blocking drain has no deadline, and one that does not block follows the
// output's position, which PulseAudio's plugin moves only in steps of the
// sink's blocks. What the output holds beyond its buffer (on PulseAudio the
// sink's latency) delayed the first frame just as much, so the play ends when
// the delay is down to that, and the rest plays out afterwards.
//
// The caller is answered (`reached`) at `due`, the call's time and the
// sound's length, from whichever side: a server takes the last frames ahead
// by its sink's block (kAheadBound at most), and what is left at `due`
// (kStartBound at most) is how late the output started, a sink's block and
// the open. What the caller shows while the sound plays is then shown
// exactly as long as the sound lasts. The wait goes on until the output has
// taken the rest: the plugin hands the server what it holds only while it is
// asked for its delay.
template <class F>
bool waitUntilTaken(snd_pcm_t* pcm, unsigned rate, Clock::time_point due, Clock::time_point deadline, F reached) {
    // A sound shorter than the buffer has not started by itself.
    if (alsa.snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && alsa.snd_pcm_start(pcm) < 0) return false;
    snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
    snd_pcm_sframes_t delay = 0;
    snd_pcm_sframes_t beyond = 0;
    if (alsa.snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) == 0 && alsa.snd_pcm_delay(pcm, &delay) == 0) {
        const snd_pcm_sframes_t avail = alsa.snd_pcm_avail(pcm);
        if (avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) <= bufferFrames)
            beyond = std::clamp<snd_pcm_sframes_t>(delay - static_cast<snd_pcm_sframes_t>(bufferFrames - static_cast<snd_pcm_uframes_t>(avail)), 0,
                                                   static_cast<snd_pcm_sframes_t>(bufferFrames));
    }
    const snd_pcm_sframes_t nearEnd = static_cast<snd_pcm_sframes_t>(rate * kFloor.count() / 1000);
    const snd_pcm_sframes_t lateStart = static_cast<snd_pcm_sframes_t>(rate * kStartBound.count() / 1000);
    // All is written by now: an output whose buffer holds no more than
    // kStartBound has no more left to take, whatever its delay says (a
    // server on a loaded machine may report it late).
    const bool bounded = bufferFrames > 0 && bufferFrames <= static_cast<snd_pcm_uframes_t>(lateStart);
    bool answered = false;
    // Taken long before `due`: an output that does not pace (a file, the
    // null device) plays nothing that anyone waits for.
    const auto taken = [&] {
        if (!answered) {
            if (due - Clock::now() <= kAheadBound) std::this_thread::sleep_until(due);
            reached();
        }
        return true;
    };
    snd_pcm_sframes_t last = -1;
    Clock::time_point lastMoved;
    for (;;) {
        const snd_pcm_state_t state = alsa.snd_pcm_state(pcm);
        if (state == SND_PCM_STATE_XRUN) return taken();
        if (state != SND_PCM_STATE_RUNNING) return false;
        const int err = alsa.snd_pcm_delay(pcm, &delay);
        if (err == -EPIPE || (err == 0 && delay <= beyond)) return taken();
        if (err < 0) return false;
        const auto now = Clock::now();
        if (!answered && now >= due && (bounded || delay - beyond <= lateStart)) {
            answered = true;
            reached();
        }
        if (delay != last) {
            last = delay;
            lastMoved = now;
        } else if (delay - beyond <= nearEnd && now - lastMoved >= kSettle) {
            return taken();
        }
        if (now >= deadline) return false;
        const auto rest = microseconds(static_cast<int64_t>(delay - beyond) * 1000000 / rate);
        Clock::duration nap = std::clamp<Clock::duration>(rest, microseconds(500), deadline - now);
        if (!answered && now < due) nap = std::min<Clock::duration>(nap, due - now);
        if (!answered && now >= due) nap = std::max<Clock::duration>(microseconds(500), std::min<Clock::duration>(nap, rest - kStartBound));
        std::this_thread::sleep_for(nap);
    }
}

enum class Outcome { Done, NoOutput, Failed };

constexpr PcmFormat kBeepFormat{SND_PCM_FORMAT_S16_LE, 1, kBeepRate};

// The output formats of the program's own WAVE resources, most used first
// (the formats of kSpareFormats at most); the beep's when it has none.
std::vector<PcmFormat> ownFormats() {
    std::vector<std::pair<PcmFormat, int>> counted;
    const QStringList names = QDir(QStringLiteral(":/res/WAVE")).entryList(QDir::Files);
    for (const QString& name : names) {
        bool number = false;
        const int id = name.toInt(&number);
        size_t size = 0;
        const unsigned char* data = number ? platform::EmbeddedResourceData("WAVE", id, &size) : nullptr;
        WaveImage wave;
        // The header of a chunk past the end would be read from beyond it.
        if (!data || size < 12 || le32(data + 4) + 8 > size || !parseWave(data, wave)) continue;
        const PcmFormat format = outputFormat(wave.pcm);
        auto found = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == format; });
        if (found == counted.end())
            counted.emplace_back(format, 1);
        else
            ++found->second;
    }
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<PcmFormat> formats;
    for (const auto& c : counted)
        if (formats.size() < kSpareFormats) formats.push_back(c.first);
    if (formats.empty()) formats.push_back(kBeepFormat);
    return formats;
}

struct Task {
    enum class Kind { Probe, Play, Attach };
    Task(Kind k, std::unique_ptr<Source> s = {}, std::optional<PcmFormat> f = {}) : kind(k), source(std::move(s)), attachFormat(f) {}
    const Kind kind;
    const std::unique_ptr<Source> source;         // what a play plays
    const std::optional<PcmFormat> attachFormat;  // what an attach opens; none: the first format without one
    Clock::time_point called = Clock::now();  // guarded once the thread has the task
    // Guarded by the sound thread's mutex.
    bool opened = false;
    bool done = false;
    bool abandoned = false;
    Outcome outcome = Outcome::Failed;
};

class SoundThread {
public:
    static SoundThread& get() {
        // Never destroyed: at exit its thread may still be inside a stalled
        // ALSA call.
        static SoundThread* thread = new SoundThread;
        return *thread;
    }

    // Runs the task and waits: until kOpenBound for the output to open, then
    // the sound's length and kTailBound. Nothing when it gave up.
    std::optional<Outcome> run(const std::shared_ptr<Task>& task, microseconds length) {
        std::unique_lock lock(m_mutex);
        const auto openBy = Clock::now() + kOpenBound;
        if (!m_cv.wait_until(lock, openBy, [&] { return stalled() || (!m_current && !m_pending); })) {
            // Whatever holds the thread this long is stuck.
            if (m_current) m_current->abandoned = true;
            return std::nullopt;
        }
        if (stalled()) return std::nullopt;
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        if (task->kind == Task::Kind::Play) {
            m_caller = self;
            // A pad counts the devices before each tone, its light already
            // on: the tone's time runs from there.
            if (m_probeBy == self && Clock::now() - m_probeEnded < kProbeGap) task->called = m_probeCalled;
        }
        m_pending = task;
        startLocked();
        m_cv.notify_all();
        if (m_cv.wait_until(lock, openBy, [&] { return task->opened || task->done; }) &&
            m_cv.wait_until(lock, Clock::now() + length + kTailBound + kGrace, [&] { return task->done; })) {
            if (task->kind == Task::Kind::Probe) {
                m_probeBy = self;
                m_probeCalled = task->called;
                m_probeEnded = Clock::now();
            }
            return task->outcome;
        }
        task->abandoned = true;
        if (m_pending == task) m_pending.reset();
        return std::nullopt;
    }

    // Opens the outputs ahead, or keeps those open for kLingerTime more;
    // never waits.
    void prepare() {
        std::lock_guard lock(m_mutex);
        m_lingerUntil = std::max(m_lingerUntil, Clock::now() + kLingerTime);
        attachLocked();
    }

    // Keeps the outputs open until kLingerTime after the time, opening them
    // ahead where none are; a time that has passed holds nothing.
    void hold(Clock::time_point until) {
        std::lock_guard lock(m_mutex);
        m_holdUntil = until;
        if (until > Clock::now()) attachLocked();
        m_cv.notify_all();
    }

private:
    SoundThread() = default;

    bool stalled() const { return m_current && m_current->abandoned; }

    Clock::time_point deadlineLocked() const {
        return m_holdUntil > Clock::now() ? std::max(m_lingerUntil, m_holdUntil + kLingerTime) : m_lingerUntil;
    }

    void attachLocked() {
        if (m_current || m_pending || m_attached) return;
        m_pending = std::make_shared<Task>(Task::Kind::Attach);
        startLocked();
        m_cv.notify_all();
    }

    void startLocked() {
        if (m_running) return;
        m_running = true;
        m_lingerUntil = std::max(m_lingerUntil, Clock::now() + kLingerTime);
        std::thread([this] { loop(); }).detach();
    }

    // One run of the thread, from a call until kLingerTime after the last.
    // Only one runs at a time: the next starts after this one has ended
    // under the mutex.
    void loop() {
        if (!m_loaded) {
            alsa.load();
            m_loaded = true;
        }
        bool raised = false;
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (!m_pending && Clock::now() < deadlineLocked()) m_cv.wait_until(lock, deadlineLocked());
            if (!m_pending) {
                m_attached = false;
                lock.unlock();
                closeAll();
                lock.lock();
                if (m_pending) continue;  // a call came meanwhile
                m_running = false;
                return;
            }
            const std::shared_ptr<Task> task = std::move(m_pending);
            m_pending.reset();
            m_current = task;
            lock.unlock();
            if (!raised && task->kind == Task::Kind::Attach) {
                // Nobody waits for an attach: the outputs it opens are served
                // at the thread's priority from the start.
                raised = true;
                platform::RaiseThreadPriority(0, true);
            }
            const Outcome outcome = execute(*task);
            lock.lock();
            task->outcome = outcome;
            task->done = true;
            m_current.reset();
            m_attached = m_linger || !m_spares.empty();
            m_lingerUntil = std::max(m_lingerUntil, Clock::now() + kLingerTime);
            // A call that comes meanwhile goes first.
            if (m_wantSpares && !m_pending) {
                if (const std::optional<PcmFormat> missing = missingSpare())
                    m_pending = std::make_shared<Task>(Task::Kind::Attach, nullptr, *missing);
                else
                    m_wantSpares = false;
            }
            m_cv.notify_all();
            if (!raised || m_caller != m_raisedCaller) {
                // Once the caller has been answered: asking may take a round
                // trip to a daemon. The thread that waits for the sounds
                // (and shows them) gets a raised nice level, so that it wakes
                // promptly when one has ended.
                const pid_t caller = m_caller;
                const bool self = !raised;
                raised = true;
                m_raisedCaller = caller;
                lock.unlock();
                if (self) platform::RaiseThreadPriority(0, true);
                if (caller) platform::RaiseThreadPriority(caller, false);
                lock.lock();
            }
        }
    }

    bool abandoned(const Task& task) {
        std::lock_guard lock(m_mutex);
        return task.abandoned;
    }

    void markOpened(Task& task) {
        std::lock_guard lock(m_mutex);
        task.opened = true;
        m_cv.notify_all();
    }

    void finish(Task& task, Outcome outcome) {
        std::lock_guard lock(m_mutex);
        task.outcome = outcome;
        task.done = true;
        m_cv.notify_all();
    }

    snd_pcm_t* open() {
        if (!alsa.loaded) return nullptr;
        snd_pcm_t* pcm = nullptr;
        int err = alsa.snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        // The last play's output may hold a device that only one can open.
        if (err == -EBUSY && (m_linger || !m_spares.empty())) {
            closeAll();
            err = alsa.snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        }
        return err < 0 ? nullptr : pcm;
    }

    void closeLinger() {
        if (m_linger) alsa.snd_pcm_close(m_linger);
        m_linger = nullptr;
    }

    // The last play's output and those opened ahead.
    void closeAll() {
        closeLinger();
        for (const Spare& spare : m_spares) alsa.snd_pcm_close(spare.pcm);
        m_spares.clear();
    }

    // The first of the formats to keep open ahead that has no output yet.
    std::optional<PcmFormat> missingSpare() {
        if (m_formats.empty()) m_formats = ownFormats();
        for (const PcmFormat& format : m_formats)
            if (std::none_of(m_spares.begin(), m_spares.end(), [&](const Spare& s) { return s.format == format; })) return format;
        return std::nullopt;
    }

    // The format goes first among those kept open ahead.
    void played(const PcmFormat& format) {
        if (m_formats.empty()) m_formats = ownFormats();
        m_formats.erase(std::remove(m_formats.begin(), m_formats.end(), format), m_formats.end());
        m_formats.insert(m_formats.begin(), format);
        if (m_formats.size() > kSpareFormats) m_formats.resize(kSpareFormats);
        // An output of a format no longer kept goes.
        for (auto it = m_spares.begin(); it != m_spares.end();) {
            if (std::find(m_formats.begin(), m_formats.end(), it->format) != m_formats.end()) {
                ++it;
                continue;
            }
            alsa.snd_pcm_close(it->pcm);
            it = m_spares.erase(it);
        }
    }

    // The output opened ahead in that format, while ALSA's configuration is
    // the one it was opened with; those of an older one go.
    snd_pcm_t* takeSpare(const PcmFormat& format) {
        if (m_spares.empty()) return nullptr;
        if (alsa.snd_config_update() != 0) {
            for (const Spare& spare : m_spares) alsa.snd_pcm_close(spare.pcm);
            m_spares.clear();
            return nullptr;
        }
        auto found = std::find_if(m_spares.begin(), m_spares.end(), [&](const Spare& s) { return s.format == format; });
        if (found == m_spares.end()) return nullptr;
        snd_pcm_t* pcm = found->pcm;
        m_spares.erase(found);
        return pcm;
    }

    Outcome execute(Task& task) {
        std::optional<PcmFormat> wanted = task.source ? task.source->format() : task.attachFormat;
        if (task.kind == Task::Kind::Attach) {
            if (!wanted) wanted = missingSpare();
            if (!wanted) return Outcome::Done;
        }
        snd_pcm_t* pcm = task.kind == Task::Kind::Play ? takeSpare(*wanted) : nullptr;
        PcmFormat format = wanted.value_or(kBeepFormat);
        if (!pcm) {
            pcm = open();
            if (!pcm) {
                closeAll();
                m_wantSpares = false;
                return Outcome::NoOutput;
            }
            if (task.kind == Task::Kind::Probe) {
                alsa.snd_pcm_close(pcm);
                return Outcome::Done;
            }
            const auto setParams = [&](const PcmFormat& f) {
                return alsa.snd_pcm_set_params(pcm, f.format, SND_PCM_ACCESS_RW_INTERLEAVED, f.channels, f.rate, 1, kLatencyUs) >= 0;
            };
            bool set = setParams(format);
            if (!set && task.source && task.source->useOwnFormat()) {
                format = task.source->format();
                set = setParams(format);
            }
            if (!set) {
                alsa.snd_pcm_close(pcm);
                return Outcome::Failed;
            }
        }
        if (task.kind == Task::Kind::Attach) {
            // Attached next to the last play's output, which may still be
            // playing its rest.
            if (abandoned(task)) {
                alsa.snd_pcm_close(pcm);
                return Outcome::Failed;
            }
            m_spares.push_back({format, pcm});
            // Only a server's outputs are worth opening ahead in more formats.
            m_wantSpares = alsa.snd_pcm_type(pcm) == SND_PCM_TYPE_IOPLUG;
            return Outcome::Done;
        }
        // This output is attached now: the last play's can go once this play
        // has ended, as the rest of its sound may still be playing.
        snd_pcm_t* const previous = std::exchange(m_linger, nullptr);
        const auto closePrevious = [&] {
            if (previous) alsa.snd_pcm_close(previous);
        };
        if (abandoned(task)) {
            closePrevious();
            alsa.snd_pcm_close(pcm);
            return Outcome::Failed;
        }
        markOpened(task);
        Source& source = *task.source;
        const auto deadline = Clock::now() + source.length() + kTailBound;
        // A server's output for the next play of this format is opened
        // while this one plays: a play that follows at once, as the win's
        // flashes do, finds it open instead of waiting for it.
        const auto openNext = [&] {
            if (alsa.snd_pcm_type(pcm) != SND_PCM_TYPE_IOPLUG || abandoned(task)) return;
            if (std::any_of(m_spares.begin(), m_spares.end(), [&](const Spare& s) { return s.format == format; })) return;
            if (snd_pcm_t* next = open()) {
                if (alsa.snd_pcm_set_params(next, format.format, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.rate, 1, kLatencyUs) >= 0)
                    m_spares.push_back({format, next});
                else
                    alsa.snd_pcm_close(next);
            }
        };
        const bool server = alsa.snd_pcm_type(pcm) == SND_PCM_TYPE_IOPLUG;
        // A server's output answers the caller at the sound's end, before the
        // rest is handed over and the outputs are put in order; another has
        // drained first.
        const auto reached = [&] {
            if (server) finish(task, Outcome::Done);
        };
        const bool played = source.frames() == 0 ||
                            (writeAll(pcm, source, deadline, openNext) && waitUntilTaken(pcm, format.rate, task.called + source.length(), deadline, reached));
        if (played && !abandoned(task)) {
            // The rest plays out while the output stays attached. Other
            // outputs than a server's drain without blocking (a file output
            // writes what it holds here).
            if (server) {
                this->played(format);
                m_wantSpares = true;
            } else {
                alsa.snd_pcm_drain(pcm);
            }
            m_linger = pcm;
        } else {
            alsa.snd_pcm_drop(pcm);
            alsa.snd_pcm_close(pcm);
        }
        closePrevious();
        return played ? Outcome::Done : Outcome::Failed;
    }

    struct Spare {
        PcmFormat format;
        snd_pcm_t* pcm;
    };

    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Guarded by the mutex.
    std::shared_ptr<Task> m_pending;
    std::shared_ptr<Task> m_current;
    bool m_running = false;   // a thread runs loop()
    bool m_attached = false;  // it holds an output open
    bool m_wantSpares = false;
    Clock::time_point m_lingerUntil;
    Clock::time_point m_holdUntil;
    pid_t m_caller = 0;  // the last thread that played
    pid_t m_probeBy = 0;  // the last device count's
    Clock::time_point m_probeCalled, m_probeEnded;
    pid_t m_raisedCaller = 0;
    // The running thread's own.
    bool m_loaded = false;
    snd_pcm_t* m_linger = nullptr;
    std::vector<Spare> m_spares;
    std::vector<PcmFormat> m_formats;  // kept open ahead, the last played first
};

std::optional<Outcome> play(std::unique_ptr<Source> source) {
    const microseconds length = source->length();
    return SoundThread::get().run(std::make_shared<Task>(Task::Kind::Play, std::move(source)), length);
}

}  // namespace

BOOL sndPlaySoundA(LPCSTR pszSound, UINT fuSound) {
    // SND_NODEFAULT needs nothing: no default sound is ever played instead.
    if (!(fuSound & SND_MEMORY) || (fuSound & SND_ASYNC)) return FALSE;
    WaveImage wave;
    if (!parseWave(reinterpret_cast<const uint8_t*>(pszSound), wave)) return FALSE;
    return play(std::make_unique<WaveSource>(wave)) == Outcome::Done ? TRUE : FALSE;
}

UINT auxGetNumDevs() {
    return SoundThread::get().run(std::make_shared<Task>(Task::Kind::Probe), microseconds(0)) == Outcome::Done ? 1 : 0;
}

BOOL Beep(DWORD dwFreq, DWORD dwDuration) {
    if (dwFreq < 37 || dwFreq > 32767) return FALSE;
    const auto start = Clock::now();
    // Without output (or when it fails) the beep still takes its length.
    if (play(std::make_unique<BeepSource>(dwFreq, dwDuration)) != Outcome::Done) std::this_thread::sleep_until(start + milliseconds(dwDuration));
    return TRUE;
}

void platform::PrepareSoundOutput() {
    SoundThread::get().prepare();
}

void platform::HoldSoundOutputUntil(std::chrono::steady_clock::time_point until) {
    SoundThread::get().hold(until);
}
