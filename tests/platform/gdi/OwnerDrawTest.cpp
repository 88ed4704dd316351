// Icons are drawn with the pictures that the icon code hands the drawing
// layer: DrawIconEx and DrawState show an icon of the program's resources.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Windows.h"
#include "res/resource.h"

namespace {

// A white 32 x 32 DIB section in its own memory context.
class Canvas {
public:
    // Builds the context first, then the bitmap, and keeps the previously selected object for the
    // destructor to put back.
    Canvas()
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = kSize;
        // A negative height makes the rows run top-down, so the first bytes in memory are the top
        // row.
        bi.bmiHeader.biHeight = -kSize;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        // Sets all four bytes of each pixel, the unused one included, so two new canvases start
        // out identical.
        std::memset(m_bits, 0xFF, kSize * kSize * 4);
    }
    ~Canvas()
    {
        // Undoes the constructor in reverse: a bitmap still selected into a context cannot be
        // deleted properly.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would free the same handles twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    std::vector<unsigned char> Pixels() const
    {
        const auto* bytes = static_cast<const unsigned char*>(m_bits);
        return std::vector<unsigned char>(bytes, bytes + kSize * kSize * 4);
    }
    int ChangedPixels() const
    {
        const auto* bytes = static_cast<const unsigned char*>(m_bits);
        int changed = 0;
        // Looks at the three colour bytes and skips the fourth, so a pixel that only differs there
        // does not count as drawn.
        for (int i = 0; i < kSize * kSize; ++i)
            if (bytes[4 * i] != 0xFF || bytes[4 * i + 1] != 0xFF || bytes[4 * i + 2] != 0xFF) ++changed;
        return changed;
    }

    static constexpr int kSize = 32;

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    // Points into memory owned by m_bitmap and is valid only until that is deleted.
    void* m_bits = nullptr;
};

TEST(IconDrawing, DrawIconExAndDrawStateShowTheIconsPicture)
{
    HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);

    Canvas drawn, state;
    ASSERT_TRUE(DrawIconEx(drawn.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    ASSERT_TRUE(DrawState(state.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 0, 0, 0,
                          DST_ICON | DSS_NORMAL));
    // More than 256 of the 1024 pixels must differ from white, which rules out two blank canvases
    // passing the comparison below.
    EXPECT_GT(drawn.ChangedPixels(), Canvas::kSize * Canvas::kSize / 4);
    EXPECT_EQ(drawn.Pixels(), state.Pixels());
}

}  // namespace
