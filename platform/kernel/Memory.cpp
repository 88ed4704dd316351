// Global memory: movable memory blocks of our own on malloc, so that a
// movable block really moves and its handle stays.
#include "platform/kernel/Kernel.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace {

// One global memory block. A movable block's handle is the address of its
// Block; a fixed block's handle is its data address.
struct Block {
    unsigned char* data = nullptr;
    SIZE_T size = 0;
    unsigned lockCount = 0;
    bool movable = false;
};

std::unordered_map<HGLOBAL, std::unique_ptr<Block>>& Blocks()
{
    // Never destroyed: blocks may be freed by static destructors.
    static auto* blocks = new std::unordered_map<HGLOBAL, std::unique_ptr<Block>>();
    return *blocks;
}

Block* Find(HGLOBAL mem)
{
    if (!mem) return nullptr;
    auto found = Blocks().find(mem);
    return found == Blocks().end() ? nullptr : found->second.get();
}

Block* FindOrFail(HGLOBAL mem)
{
    Block* block = Find(mem);
    if (!block) SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

// A fresh allocation of at least one byte; zeroed when asked.
unsigned char* Allocate(SIZE_T bytes, bool zero)
{
    const SIZE_T n = bytes ? bytes : 1;
    void* p = zero ? std::calloc(n, 1) : std::malloc(n);
    return static_cast<unsigned char*>(p);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > static_cast<SIZE_T>(std::numeric_limits<DWORD>::max())) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<Block>();
    block->movable = (flags & GMEM_MOVEABLE) != 0;
    block->size = bytes;
    // A movable block of size 0 starts discarded.
    if (!block->movable || bytes > 0) {
        block->data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!block->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    HGLOBAL handle = block->movable ? static_cast<HGLOBAL>(block.get()) : static_cast<HGLOBAL>(block->data);
    Blocks().emplace(handle, std::move(block));
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags)
{
    Block* block = FindOrFail(mem);
    if (!block) return nullptr;

    if (flags & GMEM_MODIFY) {
        // Only the attributes change: a fixed block may become movable.
        if (!block->movable && (flags & GMEM_MOVEABLE)) {
            auto owned = std::move(Blocks().at(mem));
            Blocks().erase(mem);
            owned->movable = true;
            HGLOBAL handle = owned.get();
            Blocks().emplace(handle, std::move(owned));
            return handle;
        }
        return mem;
    }
    if (bytes > static_cast<SIZE_T>(std::numeric_limits<DWORD>::max())) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    const bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (block->movable && block->lockCount == 0);

    if (block->movable && bytes == 0) {
        if (block->lockCount > 0 && !(flags & GMEM_MOVEABLE)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::free(block->data);
        block->data = nullptr;
        block->size = 0;
        return mem;
    }

    if (!mayMove) {
        // In place only: shrinking keeps the address, growing is refused.
        if (bytes > block->size || !block->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        block->size = bytes;
        return mem;
    }

    // The block moves: a new allocation first, so the address always changes.
    unsigned char* data = Allocate(bytes, false);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const SIZE_T kept = block->data ? (bytes < block->size ? bytes : block->size) : 0;
    if (kept) std::memcpy(data, block->data, kept);
    if (bytes > kept) {
        if (zero) std::memset(data + kept, 0, bytes - kept);
    }
    std::free(block->data);
    block->data = data;
    block->size = bytes;
    if (block->movable) return mem;

    // A fixed block's handle is its address: it changes with it.
    auto owned = std::move(Blocks().at(mem));
    Blocks().erase(mem);
    HGLOBAL handle = owned->data;
    Blocks().emplace(handle, std::move(owned));
    return handle;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    Block* block = FindOrFail(mem);
    if (!block) return nullptr;
    if (!block->movable) return block->data;
    if (!block->data) return nullptr;  // discarded
    if (block->lockCount < GMEM_LOCKCOUNT) ++block->lockCount;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    Block* block = FindOrFail(mem);
    if (!block) return FALSE;
    if (!block->movable) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    if (block->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    --block->lockCount;
    if (block->lockCount == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    if (!mem) return nullptr;
    Block* block = FindOrFail(mem);
    if (!block) return mem;
    std::free(block->data);
    Blocks().erase(mem);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    Block* block = FindOrFail(mem);
    if (!block) return 0;
    return block->data ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL mem)
{
    Block* block = FindOrFail(mem);
    if (!block) return GMEM_INVALID_HANDLE;
    UINT flags = block->lockCount & GMEM_LOCKCOUNT;
    if (block->movable && !block->data) flags |= GMEM_DISCARDED;
    return flags;
}
