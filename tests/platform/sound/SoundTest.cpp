// sndPlaySoundA, auxGetNumDevs and Beep against an ALSA configuration of the
// test's own: the default PCM writes every frame it is given into a file (in
// a fixed format, converted by a plug when the player opened another), so the
// test sees exactly what was played. The file's own output is a null device,
// or a sound server of the test's own (a PulseAudio daemon, or a PipeWire
// session with its pulse server), which plays in real time and can be
// stopped or killed.
#include "platform/sound/Sound.h"

#include "platform/sound/Priority.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
uint32_t get32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

struct Chunk {
    Chunk(std::string i, Bytes b, std::optional<uint32_t> s = {}, bool p = true) : id(std::move(i)), body(std::move(b)), size(s), pad(p) {}
    std::string id;
    Bytes body;
    std::optional<uint32_t> size;  // the size field, when it lies
    bool pad;                      // the pad byte after an odd body
};

Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bits / 8);
    put16(b, static_cast<uint16_t>(channels * bits / 8));
    put16(b, bits);
    b.resize(b.size() + extra, 0);
    return b;
}

Bytes prefix(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

// Deterministic bytes that use every value, so any conversion shows.
Bytes samples(size_t n, unsigned seed = 1) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u;
    for (auto& c : b) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<unsigned char>(x >> 24);
    }
    return b;
}

Bytes riff(const std::vector<Chunk>& chunks, std::optional<uint32_t> riffSize = {}, const char* form = "WAVE") {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0};
    // One byte at a time: GCC 12 misreads a range insert here at -O2.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(form[i]));
    for (const Chunk& c : chunks) {
        b.insert(b.end(), c.id.begin(), c.id.end());
        put32(b, c.size.value_or(static_cast<uint32_t>(c.body.size())));
        b.insert(b.end(), c.body.begin(), c.body.end());
        if (c.pad && c.body.size() % 2) b.push_back(0);
    }
    const uint32_t size = riffSize.value_or(static_cast<uint32_t>(b.size() - 8));
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(size >> (8 * i));
    return b;
}

// The image on the heap at its exact size, so a read past it is caught by
// AddressSanitizer.
struct Exact {
    explicit Exact(const Bytes& b) : size(b.size()), data(new char[b.size()]) { std::memcpy(data.get(), b.data(), b.size()); }
    LPCSTR get() const { return data.get(); }
    size_t size;
    std::unique_ptr<char[]> data;
};

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct CaptureFormat {
    const char* alsaName;  // ALSA's name of the sample format
    unsigned rate;
    unsigned channels;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvel-sound-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_capture = m_dir / "capture.raw";
        setenv("HOME", m_dir.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // ALSA reads the file named by ALSA_CONFIG_PATH again whenever that name
    // changes, so every test gets a fresh configuration.
    void useConfig(const std::string& text) {
        static int serial = 0;
        const fs::path conf = m_dir / ("asound-" + std::to_string(++serial) + ".conf");
        std::ofstream(conf) << text;
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
    // The capture file in front of `output`, an ALSA PCM definition.
    void useCapture(const CaptureFormat& f, const std::string& output = "{ type null }") {
        useConfig("pcm.!default {\n  type plug\n  slave {\n    pcm { type file; slave.pcm " + output + "; file \"" + m_capture.string() +
                  "\"; format \"raw\"; truncate true }\n    format " + f.alsaName + "\n    rate " + std::to_string(f.rate) + "\n    channels " +
                  std::to_string(f.channels) + "\n  }\n}\n");
    }

    bool captured() const { return fs::exists(m_capture); }
    Bytes capture() const { return readFile(m_capture); }

    fs::path m_dir;
    fs::path m_capture;
};

// ---- playing images -------------------------------------------------------

struct PlayCase {
    const char* name;
    CaptureFormat format;
    Bytes image;
    Bytes expected;  // what reaches the output
};

std::vector<PlayCase> playCases() {
    std::vector<PlayCase> cases;
    const Bytes mono8 = samples(11025, 1);
    cases.push_back({"Mono8Bit22050", {"U8", 22050, 1}, riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", mono8}}), mono8});

    const Bytes stereo16 = samples(32000 * 4 / 5, 2);  // 0.2 s
    cases.push_back({"Stereo16Bit32000", {"S16_LE", 32000, 2}, riff({{"fmt ", fmtBody(1, 2, 32000, 16)}, {"data", stereo16}}), stereo16});

    const Bytes mono16 = samples(8000, 3);
    cases.push_back({"Mono16Bit8000", {"S16_LE", 8000, 1}, riff({{"fmt ", fmtBody(1, 1, 8000, 16)}, {"data", mono16}}), mono16});

    const Bytes stereo8 = samples(4410, 4);
    cases.push_back({"Stereo8Bit11025", {"U8", 11025, 2}, riff({{"fmt ", fmtBody(1, 2, 11025, 8)}, {"data", stereo8}}), stereo8});

    // Odd-sized chunks are followed by a pad byte; a longer fmt chunk (with
    // cbSize) is read by its first 16 bytes; data may come before fmt.
    const Bytes odd = samples(2205, 5);
    cases.push_back({"OddChunksPaddedAndDataFirst",
                     {"U8", 22050, 1},
                     riff({{"LIST", samples(7, 6)}, {"data", odd}, {"junk", Bytes(1, 'x')}, {"fmt ", fmtBody(1, 1, 22050, 8, 2)}}),
                     odd});

    // A data size beyond the image plays what the image holds.
    const Bytes cut = samples(3000, 7);
    cases.push_back({"DataSizeBeyondImage", {"U8", 22050, 1}, riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", cut, 100000}}), cut});

    // A trailing part of a frame is dropped.
    Bytes partial = samples(4001 * 4 + 3, 8);
    Bytes whole(partial.begin(), partial.end() - 3);
    cases.push_back({"PartialFrameDropped", {"S16_LE", 44100, 2}, riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", partial}}), whole});

    // Only the first data chunk plays.
    const Bytes first = samples(1000, 9);
    cases.push_back({"FirstDataChunkOnly", {"U8", 22050, 1}, riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", first}, {"data", samples(500, 10)}}), first});
    return cases;
}

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class SoundPlayTest : public SoundTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SoundPlayTest, OutputGetsExactlyTheSamples) {
    const PlayCase& c = GetParam();
    useCapture(c.format);
    const Exact image(c.image);
    ASSERT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    const Bytes got = capture();
    ASSERT_EQ(got.size(), c.expected.size());
    EXPECT_TRUE(got == c.expected);
}

INSTANTIATE_TEST_SUITE_P(Images, SoundPlayTest, ::testing::ValuesIn(playCases()), [](const auto& info) { return std::string(info.param.name); });

// The pad tone of the game, read from the resource folder.
TEST_F(SoundTest, ResourceToneIsPlayedSampleForSample) {
    const fs::path dir = fs::path(RES_DIR) / "sounds";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    fs::path file;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("157", 0) == 0 && e.path().extension() == ".wav") file = e.path();
    ASSERT_FALSE(file.empty()) << "no 157-*.wav in " << dir;
    const Bytes wav = readFile(file);

    // Its data chunk, found by a walk of the test's own.
    Bytes expected;
    for (size_t pos = 12; pos + 8 <= wav.size();) {
        const uint32_t size = get32(&wav[pos + 4]);
        if (std::memcmp(&wav[pos], "data", 4) == 0) {
            ASSERT_LE(pos + 8 + size, wav.size());
            expected.assign(wav.begin() + static_cast<long>(pos) + 8, wav.begin() + static_cast<long>(pos + 8 + size));
            break;
        }
        pos += 8 + size + (size & 1);
    }
    ASSERT_GT(expected.size(), 10000u);

    useCapture({"U8", 22050, 1});
    const Exact image(wav);
    ASSERT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    EXPECT_TRUE(capture() == expected);
}

// An output that does not pace (here a file in front of the null device)
// takes a sound at once, and nobody hears it: the play does not wait for its
// length, so the game's tests and a machine without sound flash at once.
TEST_F(SoundTest, AnOutputThatDoesNotPaceTakesNoTime) {
    useCapture({"U8", 22050, 1});
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", samples(22050 * 4, 16)}}));  // 4 s
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(capture().size(), 22050u * 4);
}

// ---- refusing images ------------------------------------------------------

struct BadCase {
    const char* name;
    Bytes image;
};

std::vector<BadCase> badCases() {
    const auto fmt8 = [] { return Chunk{"fmt ", fmtBody(1, 1, 22050, 8)}; };
    const auto data = [] { return Chunk{"data", samples(100)}; };
    std::vector<BadCase> cases;
    cases.push_back({"NotRiff", [&] { Bytes b = riff({fmt8(), data()}); b[3] = 'X'; return b; }()});
    cases.push_back({"NotWave", riff({fmt8(), data()}, {}, "AVI ")});
    cases.push_back({"HeaderOnly", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}});
    cases.push_back({"FormOnly", riff({})});
    cases.push_back({"CutInsideFmt", [&] { Bytes b = riff({fmt8()}); b.resize(12 + 8 + 10); b[4] = static_cast<unsigned char>(b.size() - 8); return b; }()});
    cases.push_back({"CutInsideChunkHeader", [&] { Bytes b = riff({fmt8()}); b.insert(b.end(), {'d', 'a', 't'}); b[4] = static_cast<unsigned char>(b.size() - 8); return b; }()});
    cases.push_back({"NoData", riff({fmt8(), {"LIST", samples(10)}})});
    cases.push_back({"NoFmt", riff({data()})});
    cases.push_back({"DataOutsideRiffSize", riff({fmt8(), data()}, 4 + 8 + 16)});
    cases.push_back({"Mpeg", riff({{"fmt ", fmtBody(0x55, 1, 11025, 0, 14)}, {"fact", Bytes{0x59, 0x59, 0, 0}}, data()})});
    cases.push_back({"Float", riff({{"fmt ", fmtBody(3, 1, 22050, 32)}, data()})});
    cases.push_back({"Adpcm", riff({{"fmt ", fmtBody(2, 1, 22050, 4, 34)}, data()})});
    cases.push_back({"Bits24", riff({{"fmt ", fmtBody(1, 1, 22050, 24)}, data()})});
    cases.push_back({"Bits4", riff({{"fmt ", fmtBody(1, 1, 22050, 4)}, data()})});
    cases.push_back({"Bits0", riff({{"fmt ", fmtBody(1, 1, 22050, 0)}, data()})});
    cases.push_back({"ZeroChannels", riff({{"fmt ", fmtBody(1, 0, 22050, 8)}, data()})});
    cases.push_back({"ThreeChannels", riff({{"fmt ", fmtBody(1, 3, 22050, 8)}, data()})});
    cases.push_back({"ZeroRate", riff({{"fmt ", fmtBody(1, 1, 0, 8)}, data()})});
    cases.push_back({"FmtTooShort", riff({{"fmt ", prefix(fmtBody(1, 1, 22050, 8), 14)}, data()})});
    // Its size runs past the image and is cut to the 10 bytes there are.
    cases.push_back({"FmtSizeBeyondImage", riff({data(), {"fmt ", prefix(fmtBody(1, 1, 22050, 8), 10), 0xfffffff0u}})});
    // A chunk size near 4 GiB must not wrap the walk round to the start.
    cases.push_back({"HugeChunkBeforeFmt", riff({{"junk", samples(4), 0xfffffffbu}, fmt8(), data()})});
    // An odd chunk at the end whose pad byte is missing.
    cases.push_back({"OddChunkLastUnpadded", riff({fmt8(), {"junk", samples(3), {}, false}})});
    // An odd chunk without its pad byte: word alignment then misses "fmt ".
    cases.push_back({"OddChunkUnpaddedHidesFmt", riff({{"junk", samples(3), {}, false}, fmt8(), data()})});
    cases.push_back({"ImageOver64MiB", riff({fmt8(), data()}, 0x7ffffff0u)});
    return cases;
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class SoundRefuseTest : public SoundTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SoundRefuseTest, RefusedWithoutOpeningTheOutput) {
    useCapture({"U8", 22050, 1});
    const Exact image(GetParam().image);
    EXPECT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), FALSE);
    EXPECT_FALSE(captured());
}

INSTANTIATE_TEST_SUITE_P(Images, SoundRefuseTest, ::testing::ValuesIn(badCases()), [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, OnlyTheSynchronousMemoryFormPlays) {
    useCapture({"U8", 22050, 1});
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", samples(100)}}));
    EXPECT_EQ(sndPlaySoundA(nullptr, SND_MEMORY | SND_NODEFAULT), FALSE);
    EXPECT_EQ(sndPlaySoundA("/usr/share/sounds/alsa/Front_Center.wav", SND_NODEFAULT), FALSE);
    EXPECT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_ASYNC), FALSE);
    EXPECT_FALSE(captured());
    EXPECT_EQ(sndPlaySoundA(image.get(), SND_MEMORY), TRUE);
    EXPECT_TRUE(captured());
}

// ---- Beep -----------------------------------------------------------------

constexpr unsigned kRate = 44100;

std::vector<int16_t> asS16(const Bytes& b) {
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

int peak(const std::vector<int16_t>& s, size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
    return p;
}

struct BeepCase {
    DWORD freq;
    DWORD ms;
};

void PrintTo(const BeepCase& c, std::ostream* os) { *os << c.freq << " Hz, " << c.ms << " ms"; }

class BeepToneTest : public SoundTest, public ::testing::WithParamInterface<BeepCase> {};

TEST_P(BeepToneTest, ToneHasPitchLengthFadesAndSilenceLevel) {
    const BeepCase c = GetParam();
    useCapture({"S16_LE", kRate, 1});
    ASSERT_EQ(Beep(c.freq, c.ms), TRUE);
    const std::vector<int16_t> s = asS16(capture());

    const double expectedFrames = c.ms * kRate / 1000.0;
    ASSERT_NEAR(static_cast<double>(s.size()), expectedFrames, kRate / 1000.0);

    // Pitch from the rising zero crossings of the steady part, interpolated
    // between samples; whole-sample periods would be off by up to 0.3 %.
    const size_t edge = kRate / 50;  // 20 ms
    std::vector<double> rises;
    for (size_t i = edge + 1; i < s.size() - edge; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) rises.push_back(static_cast<double>(i - 1) + -s[i - 1] / static_cast<double>(s[i] - s[i - 1]));
    ASSERT_GE(rises.size(), 3u);
    const double freq = static_cast<double>(rises.size() - 1) * kRate / (rises.back() - rises.front());
    EXPECT_NEAR(freq, c.freq, c.freq * 1e-4);

    // Silence level: the tone swings round zero.
    const size_t from = static_cast<size_t>(std::lround(rises.front())), to = static_cast<size_t>(std::lround(rises.back()));
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[i];
    const int full = peak(s, edge, s.size() - edge);
    ASSERT_GT(full, 3000);
    EXPECT_LT(std::abs(sum / static_cast<double>(to - from)), full * 0.01);

    // Fades: both ends start from silence and stay well below full level for
    // their first millisecond.
    const size_t ms1 = kRate / 1000;
    EXPECT_LT(std::abs(s.front()), full * 0.05);
    EXPECT_LT(std::abs(s.back()), full * 0.05);
    EXPECT_LT(peak(s, 0, ms1), full / 2);
    EXPECT_LT(peak(s, s.size() - ms1, s.size()), full / 2);
}

INSTANTIATE_TEST_SUITE_P(Tones, BeepToneTest, ::testing::Values(BeepCase{265, 460}, BeepCase{440, 100}, BeepCase{50, 460}, BeepCase{37, 300}, BeepCase{3000, 200}),
                         [](const auto& info) { return std::to_string(info.param.freq) + "Hz" + std::to_string(info.param.ms) + "ms"; });

TEST_F(SoundTest, BeepRefusesFrequenciesOutsideItsRange) {
    useCapture({"S16_LE", kRate, 1});
    EXPECT_EQ(Beep(36, 50), FALSE);
    EXPECT_EQ(Beep(32768, 50), FALSE);
    EXPECT_EQ(Beep(0, 50), FALSE);
    EXPECT_FALSE(captured());
}

// ---- devices --------------------------------------------------------------

TEST_F(SoundTest, AuxCountsAnOutputThatOpens) {
    useCapture({"U8", 22050, 1});
    EXPECT_EQ(auxGetNumDevs(), 1u);
}

struct NoOutputCase {
    const char* name;
    const char* config;
};

void PrintTo(const NoOutputCase& c, std::ostream* os) { *os << c.name; }

class NoOutputTest : public SoundTest, public ::testing::WithParamInterface<NoOutputCase> {};

// Without output there is no device, nothing plays, a beep still takes its
// time, and ALSA's complaints never reach the terminal.
TEST_P(NoOutputTest, NoDeviceAndQuiet) {
    useConfig(GetParam().config);
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", samples(2205)}}));
    const fs::path errPath = m_dir / "stderr.txt";

    fflush(stderr);
    const int saved = dup(2);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(err, 0);
    dup2(err, 2);
    close(err);

    const UINT devices = auxGetNumDevs();
    const BOOL played = sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT);
    const auto start = std::chrono::steady_clock::now();
    const BOOL beeped = Beep(440, 100);
    const auto waited = std::chrono::steady_clock::now() - start;

    fflush(stderr);
    dup2(saved, 2);
    close(saved);

    EXPECT_EQ(devices, 0u);
    EXPECT_EQ(played, FALSE);
    EXPECT_EQ(beeped, TRUE);
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    const Bytes printed = readFile(errPath);
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "");
}

INSTANTIATE_TEST_SUITE_P(Configs, NoOutputTest,
                         ::testing::Values(NoOutputCase{"MissingCard", "pcm.!default { type hw; card 99 }\n"},
                                           NoOutputCase{"NoDefault", "# nothing\n"},
                                           NoOutputCase{"MissingSlave", "pcm.!default { type plug; slave.pcm \"nosuch\" }\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a real-time output that stalls ----------------------------------------

// The sound servers, each a null sink at 44100 Hz that plays in real time,
// reached through ALSA's pulse plugin, and what of them a case stops or kills.
enum class Server {
    PulseAudio,     // the pulseaudio daemon
    PipeWire,       // a PipeWire session; its pulse server stops or goes
    PipeWireGraph,  // the same session; its graph daemon stops or goes
};

std::string serverName(Server s) {
    switch (s) {
    case Server::PulseAudio: return "PulseAudio";
    case Server::PipeWire: return "PipeWire";
    case Server::PipeWireGraph: return "PipeWireGraph";
    }
    return "";
}

void PrintTo(Server s, std::ostream* os) { *os << serverName(s); }

// PipeWire as a desktop runs it, without systemd, D-Bus or devices: the
// graph daemon with the null sink, WirePlumber, and the pulse server.
constexpr const char* kPipeWireSink = R"(context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
}
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "null"
            media.class      = Audio/Sink
            audio.rate       = 44100
            audio.position   = [ FL FR ]
        }
    }
]
)";
constexpr const char* kWirePlumberNoDevices =
    "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n"
    "default_access.properties[\"enable-flatpak-portal\"] = false\n";

// The server of the test's own, in a HOME and runtime folder inside the
// test's directory.
class SoundServerTest : public SoundTest {
protected:
    virtual Server server() const = 0;

    void SetUp() override {
        SoundTest::SetUp();
        const fs::path home = m_dir / "server-home";
        const fs::path run = m_dir / "server-run";
        fs::create_directories(home);
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        m_socket = run / "pulse" / "native";
        const char* path = std::getenv("PATH");
        m_env = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + run.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                 std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_dir / "no-bus").string()};

        if (server() == Server::PulseAudio) {
            m_pulse = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr", "-L",
                             "module-null-sink sink_name=null rate=44100 norewinds=1", "-L", "module-native-protocol-unix auth-anonymous=1"});
            if (m_pulse == 0) {
                GTEST_SKIP() << "pulseaudio cannot be started (scripts/setup.sh installs it)";
            }
        } else {
            const fs::path conf = home / ".config";
            fs::create_directories(conf / "pipewire" / "pipewire.conf.d");
            fs::create_directories(conf / "wireplumber" / "main.lua.d");
            fs::create_directories(conf / "wireplumber" / "bluetooth.lua.d");
            std::ofstream(conf / "pipewire" / "pipewire.conf.d" / "50-null-sink.conf") << kPipeWireSink;
            std::ofstream(conf / "wireplumber" / "main.lua.d" / "51-no-devices.lua") << kWirePlumberNoDevices;
            std::ofstream(conf / "wireplumber" / "bluetooth.lua.d" / "51-no-devices.lua") << "bluez_monitor.enabled = false\n";
            m_graph = spawn({"pipewire"});
            if (m_graph == 0) {
                GTEST_SKIP() << "pipewire cannot be started (scripts/setup.sh installs it)";
            }
            ASSERT_TRUE(waitFor([&] { return fs::exists(run / "pipewire-0"); }, m_graph)) << "pipewire opened no socket: " << logs();
            m_session = spawn({"wireplumber"});
            m_pulse = spawn({"pipewire-pulse"});
            ASSERT_TRUE(m_session > 0 && m_pulse > 0) << "wireplumber or pipewire-pulse cannot be started (scripts/setup.sh installs them)";
        }
        ASSERT_TRUE(waitFor([&] { return fs::exists(m_socket); }, m_pulse)) << "the server opened no socket: " << logs();
        // A stream plays once the session manager has chosen the sink.
        if (server() != Server::PulseAudio) {
            ASSERT_TRUE(waitFor([&] { return defaultSink() == "null"; }, m_pulse)) << logs();
        }
    }

    void TearDown() override {
        for (pid_t* p : {&m_pulse, &m_session, &m_graph}) {
            if (*p <= 0) continue;
            kill(*p, SIGCONT);
            kill(*p, SIGTERM);
            waitpid(*p, nullptr, 0);
            *p = 0;
        }
        // A call given up on may keep the sound thread until the server is
        // gone; the next test needs it free again.
        useCapture({"U8", 22050, 1});
        for (int i = 0; i < 200 && auxGetNumDevs() != 1; ++i) usleep(50000);
        SoundTest::TearDown();
    }

    // Starts a program of the server in the server's environment, its output
    // into the log; 0 when it cannot be started.
    pid_t spawn(std::vector<std::string> args) {
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : m_env) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string log = (m_dir / (args[0] + ".log")).string();
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0].c_str(), &files, nullptr, argv.data(), envp.data()) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

    // Up to 10 s, while the process runs.
    template <class F>
    bool waitFor(F ready, pid_t process) {
        for (int i = 0; i < 400; ++i) {
            if (ready()) return true;
            if (waitpid(process, nullptr, WNOHANG) == process) return false;
            usleep(25000);
        }
        return ready();
    }

    std::string defaultSink() const {
        const std::string command = "pactl --server='unix:" + m_socket.string() + "' get-default-sink 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        if (!out) return "";
        char line[128] = "";
        const bool read = fgets(line, sizeof line, out) != nullptr;
        pclose(out);
        std::string name = read ? line : "";
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    }

    std::string logs() const {
        std::string all;
        for (const char* name : {"pulseaudio", "pipewire", "wireplumber", "pipewire-pulse"}) {
            const fs::path log = m_dir / (std::string(name) + ".log");
            if (!fs::exists(log)) continue;
            const Bytes b = readFile(log);
            all += std::string("\n") + name + ": " + std::string(b.begin(), b.end());
        }
        return all;
    }

    // The process a case stops or kills.
    pid_t target() const { return server() == Server::PipeWireGraph ? m_graph : m_pulse; }

    std::string output() const { return "{ type pulse; server \"unix:" + m_socket.string() + "\" }"; }
    void usePulse() { useConfig("pcm.!default " + output() + "\n"); }

    // Runs the call on a thread of its own and tells whether it returned
    // within the limit. If not, the server is resumed so that it can end.
    template <class F>
    bool returns(F call, std::chrono::seconds limit = std::chrono::seconds(10)) {
        auto result = std::async(std::launch::async, call);
        if (result.wait_for(limit) == std::future_status::ready) return true;
        kill(target(), SIGCONT);
        result.wait();
        return false;
    }

    std::vector<std::string> m_env;
    pid_t m_pulse = 0;    // what the plugin talks to
    pid_t m_graph = 0;    // PipeWire's graph daemon
    pid_t m_session = 0;  // its session manager
    fs::path m_socket;
};

const Bytes kTone = samples(22050 / 2, 11);  // 0.5 s at 22050 Hz, 8 bits

struct PacedCase {
    const char* name;
    CaptureFormat format;
    Bytes image;     // none for the beep
    Bytes expected;  // none for the beep
};

void PrintTo(const PacedCase& c, std::ostream* os) { *os << c.name; }

class PacedPlayTest : public SoundServerTest, public ::testing::WithParamInterface<std::tuple<Server, PacedCase>> {
    Server server() const override { return std::get<0>(GetParam()); }
};

// Through a paced output the writes wait for room and the play waits for the
// output to take the last frame; every frame still arrives once, in order.
TEST_P(PacedPlayTest, EveryFrameOnce) {
    const PacedCase& c = std::get<1>(GetParam());
    useCapture(c.format, output());
    if (c.image.empty()) {
        ASSERT_EQ(Beep(440, 300), TRUE);
        const std::vector<int16_t> s = asS16(capture());
        EXPECT_EQ(s.size(), 300u * kRate / 1000);
        return;
    }
    const Exact image(c.image);
    EXPECT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    const Bytes got = capture();
    ASSERT_EQ(got.size(), c.expected.size());
    EXPECT_TRUE(got == c.expected);
}

std::vector<PacedCase> pacedCases() {
    const Bytes stereo = samples(44100 * 4 / 4, 12);  // 0.25 s
    const Bytes blip = samples(220, 13);              // 10 ms: less than the output's buffer
    return {
        {"Mono8Bit22050", {"U8", 22050, 1}, riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}), kTone},
        {"Stereo16Bit44100", {"S16_LE", 44100, 2}, riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", stereo}}), stereo},
        {"ShorterThanTheBuffer", {"U8", 22050, 1}, riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", blip}}), blip},
        {"Beep", {"S16_LE", kRate, 1}, {}, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Sounds, PacedPlayTest, ::testing::Combine(::testing::Values(Server::PulseAudio, Server::PipeWire), ::testing::ValuesIn(pacedCases())),
                         [](const auto& info) { return serverName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

class ServerTest : public SoundServerTest, public ::testing::WithParamInterface<Server> {
    Server server() const override { return GetParam(); }
};

// The pad tones as the game plays them, through the server as ALSA's default
// output itself (the pulse plugin, no file in between): each play ends.
TEST_P(ServerTest, PadTonesThroughTheDefault) {
    usePulse();
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(auxGetNumDevs(), 1u);
        EXPECT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    }
}

// A stopped server counts as no output: nothing hangs (each call is watched
// for 10 s, twenty times the sound), the sound fails, a beep still takes its
// time, and once the server goes on the sound plays again.
TEST_P(ServerTest, StoppedServerHangsNothing) {
    usePulse();
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    ASSERT_EQ(auxGetNumDevs(), 1u);
    ASSERT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);

    ASSERT_EQ(kill(target(), SIGSTOP), 0);
    // Twice: the first call finds the output stalled, the later ones find
    // the sound thread still waiting for it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UINT devices = 99;
        BOOL played = 99, beeped = 99;
        EXPECT_TRUE(returns([&] { devices = auxGetNumDevs(); })) << "auxGetNumDevs hangs";
        EXPECT_TRUE(returns([&] { played = sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT); })) << "sndPlaySoundA hangs";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(returns([&] { beeped = Beep(440, 500); })) << "Beep hangs";
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(devices, 0u);
        EXPECT_EQ(played, FALSE);
        EXPECT_EQ(beeped, TRUE);
        EXPECT_GE(waited, std::chrono::milliseconds(500));
    }

    ASSERT_EQ(kill(target(), SIGCONT), 0);
    // The sound thread is free again once the server has answered what it
    // was waiting for.
    bool again = false;
    for (int i = 0; i < 100 && !again; ++i) {
        again = auxGetNumDevs() == 1 && sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT) == TRUE;
        if (!again) usleep(50000);
    }
    EXPECT_TRUE(again);
}

// A server that stops while a sound plays: the play ends anyway, as a failure.
TEST_P(ServerTest, ServerStoppedDuringAPlay) {
    usePulse();
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", samples(22050 * 2, 14)}}));  // 2 s
    ASSERT_EQ(auxGetNumDevs(), 1u);
    BOOL played = 99;
    auto stopper = std::async(std::launch::async, [&] {
        usleep(300000);
        kill(target(), SIGSTOP);
    });
    EXPECT_TRUE(returns([&] { played = sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT); })) << "sndPlaySoundA hangs";
    stopper.wait();
    EXPECT_EQ(played, FALSE);
}

// A server that is gone: no output, at once.
TEST_P(ServerTest, VanishedServerIsNoOutput) {
    usePulse();
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    ASSERT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    const pid_t gone = target();
    kill(gone, SIGKILL);
    waitpid(gone, nullptr, 0);
    (gone == m_graph ? m_graph : m_pulse) = 0;
    UINT devices = 99;
    BOOL played = 99;
    EXPECT_TRUE(returns([&] { devices = auxGetNumDevs(); }));
    EXPECT_TRUE(returns([&] { played = sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT); }));
    EXPECT_EQ(devices, 0u);
    EXPECT_EQ(played, FALSE);
}

// Runs a program of the server's until the end of the scope.
class Running {
public:
    explicit Running(pid_t pid) : m_pid(pid) {}
    ~Running() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// A play ends when its length has passed, while the server may still hold
// the rest of its sound: the next play, at once, cuts none of it. Two tones
// of two levels, recorded from the sink's monitor, each last their length.
TEST_P(ServerTest, BackToBackPlaysAreHeardWhole) {
    usePulse();
    const size_t frames = 22050 / 2;
    const Exact high(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", Bytes(frames, 128 + 100)}}));
    const Exact low(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", Bytes(frames, 128 - 100)}}));
    const fs::path recorded = m_dir / "monitor.raw";
    {
        const Running recorder(spawn({"parec", "-d", "null.monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=20",
                                      recorded.string()}));
        ASSERT_GT(recorder.pid(), 0) << "parec cannot be started (scripts/setup.sh installs it)";
        ASSERT_TRUE(waitFor([&] { return fs::exists(recorded) && fs::file_size(recorded) > 0; }, recorder.pid())) << logs();
        ASSERT_EQ(sndPlaySoundA(high.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
        ASSERT_EQ(sndPlaySoundA(low.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
        usleep(500000);
    }
    const std::vector<int16_t> s = asS16(readFile(recorded));
    // Counted by sign, at half the level: a server may mix the mono tone to
    // its sink's channels and back at another gain.
    const auto near = [&](int level) {
        return std::count_if(s.begin(), s.end(), [&](int16_t v) { return level > 0 ? v > level / 2 : v < level / 2; });
    };
    // 44100 Hz from 22050: two frames for one, less 4 ms for the edges (the
    // servers lose up to 2 ms there); a cut loses what the server was still
    // to take, 13 ms here.
    const long want = 2 * static_cast<long>(frames) - 176;
    EXPECT_GE(near(100 * 256), want) << "the first tone was cut";
    EXPECT_GE(near(-100 * 256), want) << "the second tone was cut";
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTest, ::testing::Values(Server::PulseAudio, Server::PipeWire, Server::PipeWireGraph),
                         [](const auto& info) { return serverName(info.param); });

// ---- nothing left running once the sounds are over --------------------------

// The process's threads, each with its context switches so far: every sleep
// after a wake-up is one.
std::map<long, long> threadSwitches() {
    std::map<long, long> threads;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream status(task.path() / "status");
        long sum = 0;
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos) sum += std::atol(line.c_str() + line.find(':') + 1);
        threads[std::atol(task.path().filename().c_str())] = sum;
    }
    return threads;
}

struct QuietCase {
    const char* name;
    std::function<bool(const char* tone)> calls;  // what the program did before it waits
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

bool playTone(const char* tone) { return sndPlaySoundA(tone, SND_MEMORY | SND_NODEFAULT) == TRUE; }

std::vector<QuietCase> quietCases() {
    return {
        {"Tone", playTone},
        {"PreparedOnly", [](const char*) {
             platform::PrepareSoundOutput();
             return true;
         }},
        {"PreparedThenTones", [](const char* tone) {
             platform::PrepareSoundOutput();
             usleep(100000);  // the pointer's way to a pad
             return auxGetNumDevs() == 1 && playTone(tone) && playTone(tone);
         }},
        {"Beep", [](const char*) { return Beep(440, 200) == TRUE; }},
        {"PreparedDuringTheLastTone", [](const char* tone) {
             auto input = std::async(std::launch::async, [] {
                 usleep(200000);
                 platform::PrepareSoundOutput();
             });
             const bool played = playTone(tone);
             input.wait();
             return played;
         }},
    };
}

class QuietTest : public SoundServerTest, public ::testing::WithParamInterface<std::tuple<Server, QuietCase>> {
    Server server() const override { return std::get<0>(GetParam()); }
};

// After the calls a program makes before a dialog waits for its user, the
// sound layer's threads and outputs (a server's library runs a thread per
// output, which wakes every second or so) end within moments: the process is
// back to its threads before the first sound, and over the next 2 s no thread
// but this one wakes at all. Then a sound plays as before, and goes quiet
// again. The time to quiet is reported, not asserted (5 s at most).
TEST_P(QuietTest, ThreadsEndAndNothingWakes) {
    usePulse();
    const Exact tone(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    const std::map<long, long> before = threadSwitches();
    const long self = static_cast<long>(syscall(SYS_gettid));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(std::get<1>(GetParam()).calls(tone.get()));
        const auto called = std::chrono::steady_clock::now();
        std::map<long, long> now = threadSwitches();
        for (int i = 0; i < 500 && now.size() > before.size(); ++i) {
            usleep(10000);
            now = threadSwitches();
        }
        std::printf("threads back to %zu %.0f ms after the calls\n", now.size(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - called).count());
        EXPECT_EQ(now.size(), before.size()) << "threads of the sound layer still run";
        sleep(2);
        const std::map<long, long> later = threadSwitches();
        long woke = 0;
        for (const auto& [thread, switches] : later) {
            if (thread == self) continue;
            const auto earlier = now.find(thread);
            woke += switches - (earlier == now.end() ? 0 : earlier->second);
        }
        EXPECT_EQ(woke, 0) << "wake-ups of other threads than the test's own over 2 s";
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, QuietTest, ::testing::Combine(::testing::Values(Server::PulseAudio, Server::PipeWire), ::testing::ValuesIn(quietCases())),
                         [](const auto& info) { return serverName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

class HoldTest : public SoundServerTest, public ::testing::WithParamInterface<Server> {
    Server server() const override { return GetParam(); }
};

// A hold (a window timer that runs) keeps the outputs attached past the
// 0.7 s that a sound or an input keeps them, and a hold replaced by a time
// that has passed lets them go as a sound would: the threads are back to
// those before the first sound soon after (5 s at most here; the time is
// reported, not asserted), where a hold that stayed would keep them 30 s.
TEST_P(HoldTest, OutputsStayWhileHeldAndGoOnceLetGo) {
    usePulse();
    const Exact tone(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    const size_t before = threadSwitches().size();
    ASSERT_TRUE(playTone(tone.get()));
    platform::HoldSoundOutputUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    sleep(2);
    EXPECT_GT(threadSwitches().size(), before) << "the outputs went while held";
    ASSERT_TRUE(playTone(tone.get())) << "a held output plays";
    platform::HoldSoundOutputUntil(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const auto released = std::chrono::steady_clock::now();
    size_t now = threadSwitches().size();
    for (int i = 0; i < 500 && now > before; ++i) {
        usleep(10000);
        now = threadSwitches().size();
    }
    std::printf("threads back to %zu %.0f ms after the hold ended\n", now,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released).count());
    EXPECT_EQ(now, before) << "the outputs stay after the hold ended";
}

INSTANTIATE_TEST_SUITE_P(Servers, HoldTest, ::testing::Values(Server::PulseAudio, Server::PipeWire),
                         [](const auto& info) { return serverName(info.param); });


// ---- the sound thread's priority --------------------------------------------

// The scheduling policy and the nice level of a thread of this process.
struct Scheduling {
    int policy = -1;
    int nice = 99;
};

Scheduling schedulingOf(long thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    const size_t end = all.rfind(')');
    if (end == std::string::npos) return {};
    // The fields after the name, from the third on.
    std::istringstream rest(all.substr(end + 2));
    const std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), {});
    if (fields.size() < 39) return {};
    return {std::atoi(fields[41 - 3].c_str()), std::atoi(fields[19 - 3].c_str())};
}

// Where the process may set it itself (root, or RLIMIT_RTPRIO), the sound
// thread runs round-robin real time once it has played, and the thread that
// plays gets a raised nice level.
TEST_F(SoundTest, RealTimeWhereTheProcessMay) {
    rlimit limit{};
    getrlimit(RLIMIT_RTPRIO, &limit);
    if (geteuid() != 0 && limit.rlim_cur < 5) GTEST_SKIP() << "this process may not set real time itself";
    useCapture({"U8", 22050, 1});
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    const long self = static_cast<long>(syscall(SYS_gettid));
    ASSERT_EQ(sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT), TRUE);
    // Raised once the caller has been answered, while the thread lingers.
    bool realtime = false;
    for (int i = 0; i < 50 && !(realtime && schedulingOf(self).nice < 0); ++i) {
        usleep(10000);
        for (const auto& [thread, switches] : threadSwitches()) realtime = realtime || schedulingOf(thread).policy == SCHED_RR;
    }
    EXPECT_TRUE(realtime) << "no thread of the process runs SCHED_RR";
    EXPECT_EQ(schedulingOf(self).nice, -11);
    EXPECT_EQ(schedulingOf(self).policy, SCHED_OTHER) << "the caller stays a normal thread";
    // What the caller starts runs at the normal level again.
    FILE* child = popen("cut -d' ' -f19 /proc/self/stat", "r");
    ASSERT_NE(child, nullptr);
    char nice[16] = "";
    ASSERT_NE(fgets(nice, sizeof nice, child), nullptr);
    pclose(child);
    EXPECT_EQ(std::atoi(nice), 0) << "a program started by the raised thread";
}

// A process that may not raise itself, with no bus to ask (no RealtimeKit,
// no portal): nothing is granted, and the sounds play all the same, every
// frame of them.
TEST_F(SoundTest, PlaysWherePriorityIsRefused) {
    fs::permissions(m_dir, fs::perms::all);
    useCapture({"U8", 22050, 1});
    const Exact image(riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", kTone}}));
    const std::string noBus = "unix:path=" + (m_dir / "no-bus").string();
    // The level the tests were started with (nice ctest, say).
    const int started = getpriority(PRIO_PROCESS, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nobody, without the limits that let a process raise itself.
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(10);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_RTPRIO, &none) != 0 || setrlimit(RLIMIT_NICE, &none) != 0) _exit(11);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
        if (std::string(platform::RaiseThreadPriority(0, true)) != "none") _exit(12);
        for (int i = 0; i < 2; ++i)
            if (sndPlaySoundA(image.get(), SND_MEMORY | SND_NODEFAULT) != TRUE) _exit(13);
        for (const auto& [thread, switches] : threadSwitches())
            if (schedulingOf(thread).policy != SCHED_OTHER || schedulingOf(thread).nice != started) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10/11: could not drop the rights; 12: something was granted; 13: a play failed; 14: a thread was raised";
    EXPECT_TRUE(capture() == kTone) << "the last play's frames";
}

}  // namespace
