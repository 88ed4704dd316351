// The sound player and the pads' tones, heard through an ALSA configuration
// of the test's own that writes what is played into files; and without any
// output, where the beep fallback takes over on the NT family.
#include "skin/WaveSound.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "platform/Testing.h"
#include "res/resource.h"
#include "skin/ResultCodes.h"
#include "skin/SkinPad.h"

using namespace skintest;

namespace {

class WaveSoundTest : public ::testing::Test {
protected:
    // Brings back what a test hid with HideResource, so that the tests after it find every
    // resource again.
    void TearDown() override { platform::testing::RestoreResources(); }

    // The data chunk of res/sounds/<id>-*.wav and its format.
    static Bytes ToneSamples(int id, WaveFormat* format = nullptr)
    {
        // Reads the file in the source tree, not the embedded resource, so the expected samples do
        // not pass through the loader under test. A missing file gives no samples, which callers
        // must rule out before they compare.
        const std::filesystem::path file = ResourceFile("sounds", id);
        if (file.empty()) return {};
        return WaveDataChunk(ReadFile(file), format);
    }

    // The framework builds a new fixture for each test, so a capture never finds the files of
    // another test.
    TempDir m_dir;
};

TEST_F(WaveSoundTest, SystemIsOfTheNtFamily)
{
    EXPECT_TRUE(IsWindowsNT());
}

TEST_F(WaveSoundTest, EmptyUntilLoaded)
{
    // With a working output, the false from Play comes from the missing sound and not from a
    // missing device.
    AlsaCapture capture(m_dir.path(), "U8", 22050, 1);
    CWaveSound sound;
    EXPECT_EQ(sound.GetId(), -1);
    EXPECT_EQ(sound.GetData(), nullptr);
    EXPECT_EQ(sound.m_hRes, nullptr);
    EXPECT_FALSE(sound.Play());
    EXPECT_TRUE(capture.Last().empty());
}

// Every sound of the game loads, and what it holds is the file of res/.
class WaveSoundLoadTest : public WaveSoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(WaveSoundLoadTest, LoadsTheEmbeddedFile)
{
    const int id = GetParam();
    CWaveSound sound;
    ASSERT_EQ(sound.Load(id), RESULT_OK);
    EXPECT_EQ(sound.GetId(), id);
    EXPECT_NE(sound.m_hRes, nullptr);
    const Bytes file = ReadFile(ResourceFile("sounds", id));
    // 44 bytes is the size of a plain PCM header, so the file must hold more than that. The check
    // also matters for the comparison below, since memcmp over no bytes would report equality.
    ASSERT_GT(file.size(), 44u);
    ASSERT_NE(sound.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(sound.GetData(), file.data(), file.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Sounds, WaveSoundLoadTest,
                         ::testing::Values(IDR_WAVE_PAD0, IDR_WAVE_PAD1, IDR_WAVE_PAD2, IDR_WAVE_PAD3, IDR_WAVE_FANFARE, IDR_WAVE_FAIL),
                         [](const auto& info) { return "Wave" + std::to_string(info.param); });

TEST_F(WaveSoundTest, MissingResourceGives40AndKeepsTheIdUnset)
{
    // The resource exists, so hiding it tests the failure for a known id, while the second half of
    // the test uses an id without a sound.
    platform::testing::HideResource("WAVE", IDR_WAVE_FANFARE);
    CWaveSound fanfare;
    EXPECT_EQ(fanfare.Load(IDR_WAVE_FANFARE), RESULT_WAVE_NOT_FOUND);
    EXPECT_EQ(fanfare.GetId(), -1);
    EXPECT_EQ(fanfare.GetData(), nullptr);

    CWaveSound none;
    EXPECT_EQ(none.Load(1), RESULT_WAVE_NOT_FOUND);
    EXPECT_EQ(none.GetId(), -1);
}

TEST_F(WaveSoundTest, ResourceTonePlaysSampleForSample)
{
    const Bytes expected = ToneSamples(IDR_WAVE_PAD0);
    // Without this check a missing file would give an empty expectation, and that would match a
    // capture in which nothing was played.
    ASSERT_GT(expected.size(), 10000u);
    AlsaCapture capture(m_dir.path(), "U8", 22050, 1);
    CWaveSound tone;
    ASSERT_EQ(tone.Load(IDR_WAVE_PAD0), RESULT_OK);
    EXPECT_TRUE(tone.Play());
    // The file is read straight after Play, so this also relies on the sound being finished when
    // the call returns.
    EXPECT_TRUE(capture.Last() == expected);
}

// ---- which way PlayWave goes ------------------------------------------------

enum class Output { Capture, None };
// Tone is the loaded PAD0 sound, Damaged a header with a wrong first tag, and Null no image at
// all.
enum class Image { Tone, Damaged, Null };

// One call of PlayWave with the expected outcome. The id is passed separately from the image and
// need not belong to it. toneHeard is looked at only when the output is captured.
struct BranchCase {
    const char* name;
    Output output;
    bool windowsNT;
    Image image;
    int id;
    bool result;
    bool toneHeard;
};

// The framework finds this overload by the argument's type and names the case in its messages,
// instead of dumping the bytes of the struct.
void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }

class PlayWaveBranchTest : public WaveSoundTest, public ::testing::WithParamInterface<BranchCase> {};

// Without output sndPlaySoundA fails, so true there means the beeps stood in
// (they are silent then, each waiting for its length). With output the
// image itself is played, on either family, even when that fails.
TEST_P(PlayWaveBranchTest, BeepsOnlyOnNtWithoutDevice)
{
    const BranchCase& c = GetParam();
    // Stays null in the cases without output, which also tells the check at the end whether there
    // is a file to look at.
    std::unique_ptr<AlsaCapture> capture;
    if (c.output == Output::Capture)
        capture = std::make_unique<AlsaCapture>(m_dir.path(), "U8", 22050, 1);
    else
        UseNoAlsaOutput(m_dir.path());

    CWaveSound tone;
    ASSERT_EQ(tone.Load(IDR_WAVE_PAD0), RESULT_OK);
    // Starts with RIFX where a playable image has RIFF. The zero bytes inside do no harm, since
    // PlayWave gets a bare pointer and no string length.
    static const char damaged[] = "RIFX\x24\0\0\0WAVEfmt \x10\0\0\0";
    const BYTE* image = c.image == Image::Tone ? tone.GetData() : c.image == Image::Damaged ? reinterpret_cast<const BYTE*>(damaged) : nullptr;

    EXPECT_EQ(PlayWave(image, c.id, c.windowsNT), c.result);
    if (capture) {
        const Bytes heard = capture->Last();
        if (c.toneHeard)
            EXPECT_TRUE(heard == ToneSamples(IDR_WAVE_PAD0));
        else
            EXPECT_TRUE(heard.empty()) << heard.size() << " bytes played";
    }
}

// The cases come in pairs that differ in one point. A damaged image gives false with a device but
// true without one on NT, where the id alone picks the beeps. Id 999 has no beeps and still gives
// true.
INSTANTIATE_TEST_SUITE_P(
    Branches, PlayWaveBranchTest,
    ::testing::Values(BranchCase{"DeviceNt", Output::Capture, true, Image::Tone, IDR_WAVE_PAD0, true, true},
                      BranchCase{"Device95", Output::Capture, false, Image::Tone, IDR_WAVE_PAD0, true, true},
                      BranchCase{"DeviceNtDamagedImageNoBeeps", Output::Capture, true, Image::Damaged, IDR_WAVE_FANFARE, false, false},
                      BranchCase{"DeviceNtNullImage", Output::Capture, true, Image::Null, IDR_WAVE_PAD0, false, false},
                      BranchCase{"NoDevice95NeverBeeps", Output::None, false, Image::Tone, IDR_WAVE_PAD0, false, false},
                      BranchCase{"NoDeviceNtBeeps", Output::None, true, Image::Tone, IDR_WAVE_PAD0, true, false},
                      BranchCase{"NoDeviceNtImageNotLookedAt", Output::None, true, Image::Damaged, IDR_WAVE_FAIL, true, false},
                      BranchCase{"NoDeviceNtIdWithoutBeeps", Output::None, true, Image::Tone, 999, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the beeps --------------------------------------------------------------

constexpr unsigned kBeepRate = 44100;

struct Note {
    double frequency;
    unsigned ms;
};

// The expected beeps in playing order. An empty list means that the output must not be opened at
// all.
struct BeepCase {
    int id;
    std::vector<Note> notes;
};

void PrintTo(const BeepCase& c, std::ostream* os) { *os << "WAVE " << c.id; }

// Joins the bytes low one first, as S16_LE stores them, and the cast brings back the sign: FF FF
// is 65535 and becomes -1. An odd last byte is dropped.
std::vector<int16_t> AsS16(const Bytes& b)
{
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

// Pitch from the rising zero crossings away from the fades, interpolated
// between samples.
double Pitch(const std::vector<int16_t>& s)
{
    // A tenth of the samples is left out at each end, where a fade could blur the crossings.
    const size_t edge = s.size() / 10;
    std::vector<double> rises;
    // The crossing is placed in proportion to the two values: -100 followed by 300 puts it a
    // quarter of the way from sample i - 1 to sample i.
    for (size_t i = edge + 1; i + edge < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) rises.push_back(static_cast<double>(i - 1) + -s[i - 1] / static_cast<double>(s[i] - s[i - 1]));
    // One crossing spans no period. The 0 then fails the comparison with any real note.
    if (rises.size() < 2) return 0;
    // The number of periods is one less than the number of crossings. Three crossings spread over
    // 200 samples give 2 * 44100 / 200 = 441 Hz.
    return static_cast<double>(rises.size() - 1) * kBeepRate / (rises.back() - rises.front());
}

class BeepFallbackTest : public WaveSoundTest, public ::testing::WithParamInterface<BeepCase> {};

// Each beep opens the output once, so each lands in a file of its own.
TEST_P(BeepFallbackTest, BeepsOfTheTableInOrder)
{
    const BeepCase& c = GetParam();
    // Mono at kBeepRate, so one 16-bit value in the file is one sample and lengths can be worked
    // out from the milliseconds.
    AlsaCapture capture(m_dir.path(), "S16_LE", kBeepRate, 1, AlsaCapture::Files::OnePerOpen);
    BeepFallback(c.id);
    const std::vector<Bytes> takes = capture.Takes();
    // Must stop the test on a mismatch, because the loop uses the index of a take to look up its
    // note.
    ASSERT_EQ(takes.size(), c.notes.size());
    for (size_t i = 0; i < takes.size(); ++i) {
        const std::vector<int16_t> s = AsS16(takes[i]);
        // A beep of 460 ms has to give 460 * 44100 / 1000 = 20286 samples, and one of 100 ms gives
        // 4410.
        EXPECT_EQ(s.size(), c.notes[i].ms * kBeepRate / 1000) << "beep " << i;
        // Half a percent is allowed, which is 1.1 Hz for the 220 Hz note.
        EXPECT_NEAR(Pitch(s), c.notes[i].frequency, c.notes[i].frequency * 0.005) << "beep " << i;
    }
}

// The ids with empty lists check that nothing is played for them. The name generator replaces a
// negative id by 99999, since a minus sign is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Table, BeepFallbackTest,
                         ::testing::Values(BeepCase{IDR_WAVE_PAD2, {{220, 460}}}, BeepCase{IDR_WAVE_PAD3, {{330, 460}}},
                                           BeepCase{IDR_WAVE_PAD1, {{440, 460}}}, BeepCase{IDR_WAVE_PAD0, {{265, 460}}},
                                           BeepCase{IDR_WAVE_FANFARE, {{220, 100}, {265, 100}, {330, 100}, {440, 100}}},
                                           BeepCase{IDR_WAVE_FAIL, {{50, 460}}}, BeepCase{0, {}}, BeepCase{-1, {}},
                                           BeepCase{153, {}}, BeepCase{158, {}}, BeepCase{163, {}}),
                         [](const auto& info) { return "Wave" + std::to_string(info.param.id < 0 ? 99999 : info.param.id); });

// ---- the pads' tones --------------------------------------------------------

constexpr QRgb kMarker = 0xFF0A0B0C;

class PadToneTest : public WaveSoundTest {
protected:
    // The pad sits at 0, 0 of the board, so a point in its picture or region is the same point on
    // the surface. A failed load ends the test before its body runs.
    void SetUp() override { ASSERT_EQ(m_pad.Load(0, 0, m_board.hwnd(), IDB_PAD0_LIT, IDB_PAD0_NORMAL, IDB_PAD0_MASK, IDR_WAVE_PAD0), RESULT_OK); }

    // Declared before the pad, so the window exists when the pad is loaded and is destroyed after
    // it.
    BoardWindow m_board;
    CSkinPad m_pad;
};

TEST_F(PadToneTest, FlashPlaysTheToneAndRestoresThePad)
{
    AlsaCapture capture(m_dir.path(), "U8", 22050, 1);
    // The marker is painted before the flash, so a pixel that still has this colour afterwards
    // counts as untouched.
    m_board.Fill(kMarker);
    m_pad.Flash();
    EXPECT_TRUE(capture.Last() == ToneSamples(IDR_WAVE_PAD0));

    // Restored: the normal picture inside the mask, nothing outside.
    const QRegion region = RegionOfHandle(m_pad.m_hRgn);
    const QImage normal = ResourcePicture(IDB_PAD0_NORMAL);
    const QImage& surface = m_board.Surface();
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x)
            ASSERT_EQ(Rgb32(surface.pixel(x, y)), region.contains(QPoint(x, y)) ? Rgb32(normal.pixel(x, y)) : kMarker) << x << ", " << y;
}

TEST_F(PadToneTest, PlayToneDrawsNothing)
{
    AlsaCapture capture(m_dir.path(), "U8", 22050, 1);
    m_board.Fill(kMarker);
    // Has to be a copy: Surface gives a reference to the live image, which would change along with
    // the drawing.
    const QImage before = m_board.Snapshot();
    EXPECT_TRUE(m_pad.PlayTone());
    EXPECT_TRUE(capture.Last() == ToneSamples(IDR_WAVE_PAD0));
    EXPECT_TRUE(ChangedPixels(before, m_board.Surface()).empty());
}

// The fanfare's id serves one play; the pad's own tone stays.
TEST_F(PadToneTest, FlashWithKeepsThePadsOwnTone)
{
    CWaveSound fanfare;
    ASSERT_EQ(fanfare.Load(IDR_WAVE_FANFARE), RESULT_OK);
    // The pointer is kept, not the samples, so the check below shows that the pad holds the very
    // same image again.
    const BYTE* ownWave = m_pad.m_pWave;

    WaveFormat format;
    const Bytes fanfareSamples = ToneSamples(IDR_WAVE_FANFARE, &format);
    // Tag 1 is uncompressed PCM. With anything else the capture falls back to a fixed format,
    // which does not matter because nothing may be heard.
    const bool pcm = format.tag == 1 && (format.bits == 8 || format.bits == 16);
    {
        AlsaCapture capture(m_dir.path(), format.bits == 16 ? "S16_LE" : "U8", pcm ? format.rate : 11025, pcm ? format.channels : 1);
        m_pad.FlashWith(fanfare.GetData(), fanfare.GetId());
        // A compressed fanfare cannot be played and is silent.
        EXPECT_TRUE(capture.Last() == (pcm ? fanfareSamples : Bytes())) << "format tag " << format.tag;
    }
    EXPECT_EQ(m_pad.m_pWave, ownWave);
    EXPECT_EQ(m_pad.m_nWaveId, IDR_WAVE_PAD0);

    // Writes to the same capture.raw, which is overwritten when the output is opened, so the
    // fanfare played before cannot be mistaken for the pad's tone.
    AlsaCapture capture(m_dir.path(), "U8", 22050, 1);
    m_pad.Flash();
    EXPECT_TRUE(capture.Last() == ToneSamples(IDR_WAVE_PAD0));
}

TEST_F(PadToneTest, FailedLightPlaysNoTone)
{
    CWaveSound fanfare;
    ASSERT_EQ(fanfare.Load(IDR_WAVE_FANFARE), RESULT_OK);
    AlsaCapture capture(m_dir.path(), "U8", 22050, 1);
    // The window goes away after the pad was loaded, so the pad still holds the old handle and its
    // drawing has to fail.
    m_board.Destroy();
    m_pad.Flash();
    m_pad.FlashWith(fanfare.GetData(), fanfare.GetId());
    // Takes is stricter than Last here: it also rules out an output that was opened but got no
    // samples.
    EXPECT_TRUE(capture.Takes().empty());
}

}  // namespace
