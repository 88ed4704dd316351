// Turns a bitmap into a region: every pixel that is not near the key colour
// (black) belongs to it. Used for the window's shape, the centre area, the
// pads and the skin buttons.
#pragma once

#include "platform/Windows.h"

class CRegionBuilder {
public:
    CRegionBuilder();
    virtual ~CRegionBuilder();

    // Loads bitmap id of the application's resources, builds its region and
    // deletes the bitmap again; null when the bitmap does not load.
    HRGN RegionFromResource(UINT id);
    // The region of the bitmap's opaque pixels, in the bitmap's own
    // coordinates; null on failure. The bitmap stays the caller's and must not
    // be selected into any context. The region belongs to the caller.
    HRGN RegionFromBitmap(HBITMAP bitmap);

    COLORREF m_crKey;

    // Per-component distance above the key that still counts as transparent.
    static constexpr int TOLERANCE = 16;
    // Rectangles the buffer first holds and grows by; a batch's limit.
    static constexpr DWORD BUFFER_STEP = 100;
    static constexpr DWORD BATCH_LIMIT = 2000;

protected:
    // Makes the region of one batch: ExtCreateRegion of the whole buffer
    // (header and every rectangle it has room for). The one place where
    // batches leave the builder, so a test can watch them.
    virtual HRGN CreateBatchRegion(DWORD byteCount, const RGNDATA* data);
};
