// quorvel-render-board OUTDIR: draws the board with the real pads and skin
// buttons on an offscreen window and saves what the window shows, idle, with
// each pad lit and with each button pressed, as PNG files.
#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Windows.h"
#include "platform/internal/WindowSurface.h"
#include "res/resource.h"
#include "skin/ResultCodes.h"
#include "skin/SkinButton.h"
#include "skin/SkinPad.h"

namespace {

// Opens a 500 by 500 popup window, loads four pads and four buttons into it, paints them once and
// saves the idle picture. Then main puts one pad or button at a time into its lit or pressed
// state, saves the surface and undoes the state before going on. Entry i of each table belongs to
// object i of the matching array, so tables and arrays are walked by the same index. A failure
// while loading or painting ends the run with 1, while a failed save is remembered in ok and the
// remaining pictures are still tried.
struct PadPlace {
    int x, y;
    UINT lit, normal, mask;
    int wave;
};

const PadPlace kPads[4] = {
    {0, 0, IDB_PAD0_LIT, IDB_PAD0_NORMAL, IDB_PAD0_MASK, IDR_WAVE_PAD0},
    {250, 0, IDB_PAD1_LIT, IDB_PAD1_NORMAL, IDB_PAD1_MASK, IDR_WAVE_PAD1},
    {0, 250, IDB_PAD2_LIT, IDB_PAD2_NORMAL, IDB_PAD2_MASK, IDR_WAVE_PAD2},
    {250, 250, IDB_PAD3_LIT, IDB_PAD3_NORMAL, IDB_PAD3_MASK, IDR_WAVE_PAD3},
};

struct ButtonPlace {
    const char* name;
    UINT normal, pressed;
    int x, y;
};

const ButtonPlace kButtons[4] = {
    {"repeat", IDB_REPEAT_NORMAL, IDB_REPEAT_PRESSED, 87, 253},
    {"start", IDB_START_NORMAL, IDB_START_PRESSED, 200, 105},
    {"score", IDB_SCORE_NORMAL, IDB_SCORE_PRESSED, 210, 378},
    {"exit", IDB_EXIT_NORMAL, IDB_EXIT_PRESSED, 362, 237},
};

LRESULT BoardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Prints the path to stdout once the file is written and the error to stderr otherwise, so stdout
// lists just the pictures that were saved.
bool Save(HWND hwnd, const std::filesystem::path& file)
{
    const QImage* surface = platform::WindowSurface(hwnd);
    if (!surface || !surface->save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "quorvel-render-board: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel-render-board OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    // With ec passed, create_directories reports trouble without throwing; an unusable directory
    // then shows up as a failed Save.
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // Must run before QApplication is constructed, which picks the platform plugin. The last
    // argument 0 keeps a value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    WNDCLASSA wc{};
    wc.lpfnWndProc = BoardProc;
    wc.lpszClassName = "QuorvelRenderBoard";
    if (!RegisterClassA(&wc)) return 1;
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Quorvel", WS_POPUP, 0, 0, 500, 500, nullptr, nullptr,
                                AfxGetResourceHandle(), nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    QCoreApplication::processEvents();

    CSkinPad pads[4];
    CSkinButton buttons[4];
    for (int i = 0; i < 4; ++i) {
        const PadPlace& p = kPads[i];
        const int result = pads[i].Load(p.x, p.y, hwnd, p.lit, p.normal, p.mask, p.wave);
        if (result != RESULT_OK) {
            std::fprintf(stderr, "pad %d: Error # %d.\n", i, result);
            return 1;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const ButtonPlace& b = kButtons[i];
        const int result = buttons[i].Load(hwnd, b.normal, b.pressed, b.x, b.y);
        if (result != RESULT_OK) {
            std::fprintf(stderr, "button %s: Error # %d.\n", b.name, result);
            return 1;
        }
    }

    // As the board paints: the pads first, the buttons on top.
    for (CSkinPad& pad : pads)
        if (pad.Paint() != RESULT_OK) return 1;
    for (CSkinButton& button : buttons)
        if (button.Paint() != RESULT_OK) return 1;

    bool ok = Save(hwnd, out / "board-idle.png");
    for (int i = 0; i < 4; ++i) {
        // The call stands left of && so that it runs even when ok is already false. If saving pad
        // 0 fails, Restore still runs and pad 0 is not left lit in the picture of pad 1.
        ok = pads[i].Light() && ok;
        ok = Save(hwnd, out / ("board-lit-" + std::to_string(i) + ".png")) && ok;
        ok = pads[i].Restore() && ok;
    }
    for (const ButtonPlace& b : kButtons) {
        // The index comes from the address of the table entry, so b must stay a reference: for
        // "score" the difference is 2, which picks buttons[2].
        CSkinButton& button = buttons[&b - kButtons];
        button.Press();
        ok = Save(hwnd, out / (std::string("board-pressed-") + b.name + ".png")) && ok;
        button.Release();
    }
    DestroyWindow(hwnd);
    return ok ? 0 : 1;
}
