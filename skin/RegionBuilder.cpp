#include "skin/RegionBuilder.h"

#include <algorithm>

#include "skin/ScanRuns.h"

namespace {

constexpr DWORD kHeaderBytes = sizeof(RGNDATAHEADER);
constexpr DWORD kRectBytes = sizeof(RECT);
static_assert(kHeaderBytes == 32 && kRectBytes == 16);

constexpr DWORD BufferBytes(DWORD capacity)
{
    return kHeaderBytes + kRectBytes * capacity;
}

// The rectangle buffer in movable global memory, locked while it is written.
// Every batch is made into a region at once and OR-ed into the first.
class RectangleBatches {
public:
    RectangleBatches(CRegionBuilder& builder, HRGN (CRegionBuilder::*create)(DWORD, const RGNDATA*))
        : m_builder(builder), m_create(create)
    {
    }
    ~RectangleBatches()
    {
        if (m_hMem) {
            if (m_pData) GlobalUnlock(m_hMem);
            GlobalFree(m_hMem);
        }
        if (m_hResult) DeleteObject(m_hResult);
    }
    RectangleBatches(const RectangleBatches&) = delete;
    RectangleBatches& operator=(const RectangleBatches&) = delete;

    bool Start()
    {
        m_hMem = GlobalAlloc(GMEM_MOVEABLE, BufferBytes(CRegionBuilder::BUFFER_STEP));
        if (!m_hMem) return false;
        m_pData = static_cast<RGNDATA*>(GlobalLock(m_hMem));
        if (!m_pData) return false;
        m_nCapacity = CRegionBuilder::BUFFER_STEP;
        StartBatch();
        return true;
    }

    bool Add(const RunRect& run)
    {
        if (m_pData->rdh.nCount == m_nCapacity && !Grow()) return false;
        RGNDATAHEADER& header = m_pData->rdh;
        Rects()[header.nCount] = RECT{run.left, run.top, run.right, run.bottom};
        header.rcBound.left = std::min(header.rcBound.left, run.left);
        header.rcBound.top = std::min(header.rcBound.top, run.top);
        header.rcBound.right = std::max(header.rcBound.right, run.right);
        header.rcBound.bottom = std::max(header.rcBound.bottom, run.bottom);
        ++header.nCount;
        if (header.nCount == CRegionBuilder::BATCH_LIMIT) {
            if (!Flush()) return false;
            StartBatch();
        }
        return true;
    }

    bool Flush()
    {
        HRGN batch = (m_builder.*m_create)(BufferBytes(m_nCapacity), m_pData);
        if (!batch) return false;
        if (!m_hResult) {
            m_hResult = batch;
            return true;
        }
        const int combined = CombineRgn(m_hResult, m_hResult, batch, RGN_OR);
        DeleteObject(batch);
        return combined != ERROR;
    }

    HRGN TakeResult()
    {
        HRGN result = m_hResult;
        m_hResult = nullptr;
        return result;
    }

private:
    RECT* Rects() { return reinterpret_cast<RECT*>(m_pData->Buffer); }

    void StartBatch()
    {
        RGNDATAHEADER& header = m_pData->rdh;
        header.dwSize = kHeaderBytes;
        header.iType = RDH_RECTANGLES;
        header.nCount = 0;
        header.nRgnSize = 0;
        header.rcBound = RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    }

    // The block is unlocked while it is reallocated, so it may move.
    bool Grow()
    {
        const DWORD capacity = m_nCapacity + CRegionBuilder::BUFFER_STEP;
        GlobalUnlock(m_hMem);
        m_pData = nullptr;
        HGLOBAL grown = GlobalReAlloc(m_hMem, BufferBytes(capacity), GMEM_MOVEABLE);
        if (!grown) return false;  // the old block stays valid and is freed with the rest
        m_hMem = grown;
        m_pData = static_cast<RGNDATA*>(GlobalLock(m_hMem));
        if (!m_pData) return false;
        m_nCapacity = capacity;
        return true;
    }

    CRegionBuilder& m_builder;
    HRGN (CRegionBuilder::*m_create)(DWORD, const RGNDATA*);
    HGLOBAL m_hMem = nullptr;
    RGNDATA* m_pData = nullptr;
    DWORD m_nCapacity = 0;
    HRGN m_hResult = nullptr;
};

// The memory contexts and the DIB section of one conversion, released in the
// reverse order of their making whatever path leaves the builder.
struct Conversion {
    HDC hMemDC = nullptr;
    HBITMAP hDib = nullptr;
    HGDIOBJ hOldMem = nullptr;
    HDC hSrcDC = nullptr;
    HGDIOBJ hOldSrc = nullptr;

    Conversion() = default;
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    ~Conversion()
    {
        if (hSrcDC) {
            if (hOldSrc) SelectObject(hSrcDC, hOldSrc);
            DeleteDC(hSrcDC);
        }
        if (hMemDC) {
            if (hOldMem) SelectObject(hMemDC, hOldMem);
            if (hDib) DeleteObject(hDib);
            DeleteDC(hMemDC);
        }
    }
};

}  // namespace

CRegionBuilder::CRegionBuilder() : m_crKey(RGB(0, 0, 0)) {}

CRegionBuilder::~CRegionBuilder() = default;

HRGN CRegionBuilder::CreateBatchRegion(DWORD byteCount, const RGNDATA* data)
{
    return ExtCreateRegion(nullptr, byteCount, data);
}

HRGN CRegionBuilder::RegionFromResource(UINT id)
{
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!bitmap) return nullptr;
    HRGN region = RegionFromBitmap(bitmap);
    DeleteObject(bitmap);
    return region;
}

HRGN CRegionBuilder::RegionFromBitmap(HBITMAP bitmap)
{
    if (!bitmap) return nullptr;

    Conversion conv;
    conv.hMemDC = CreateCompatibleDC(nullptr);
    if (!conv.hMemDC) return nullptr;

    BITMAP source{};
    if (!GetObjectA(bitmap, sizeof(source), &source)) return nullptr;
    const int width = source.bmWidth;
    const int height = source.bmHeight;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // rows stored bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    conv.hDib = CreateDIBSection(conv.hMemDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!conv.hDib) return nullptr;

    conv.hOldMem = SelectObject(conv.hMemDC, conv.hDib);
    if (!conv.hOldMem) return nullptr;
    conv.hSrcDC = CreateCompatibleDC(conv.hMemDC);
    if (!conv.hSrcDC) return nullptr;

    BITMAP dib{};
    if (!GetObjectA(conv.hDib, sizeof(dib), &dib) || !dib.bmBits) return nullptr;

    // Whatever the source's format, every pixel now stands in four bytes.
    // A source that cannot be selected (it is selected elsewhere) or copied
    // would leave the section black and give a wrong, empty shape.
    conv.hOldSrc = SelectObject(conv.hSrcDC, bitmap);
    if (!conv.hOldSrc) return nullptr;
    if (!BitBlt(conv.hMemDC, 0, 0, width, height, conv.hSrcDC, 0, 0, SRCCOPY)) return nullptr;

    RectangleBatches batches(*this, &CRegionBuilder::CreateBatchRegion);
    if (!batches.Start()) return nullptr;
    const TransparentRange range =
        TransparentRange::FromKey(GetRValue(m_crKey), GetGValue(m_crKey), GetBValue(m_crKey), TOLERANCE);

    bool ok = true;
    ScanRuns(width, dib.bmHeight, PixelRows::BottomUp(dib.bmBits, dib.bmWidthBytes, dib.bmHeight), range,
             [&](const RunRect& run) { return ok = batches.Add(run); });
    // The last batch is made also when it is empty: an all-black picture
    // gives the empty region, not null.
    if (!ok || !batches.Flush()) return nullptr;
    return batches.TakeResult();
}
