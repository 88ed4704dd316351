// sndPlaySoundA, auxGetNumDevs and Beep against an ALSA configuration of the
// test's own: the default PCM writes every frame it is given into a file (in
// a fixed format, converted by a plug when the player opened another), so the
// test sees exactly what was played.
#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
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
    void useCapture(const CaptureFormat& f) {
        useConfig("pcm.!default {\n  type plug\n  slave {\n    pcm { type file; slave.pcm { type null }; file \"" + m_capture.string() +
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

}  // namespace
