// Kernel calls: movable global memory, the current directory and module path
// buffers, the version, the tick count.
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Drives the emulated Win32 kernel calls through their public functions and checks each result,
// often together with the last error it leaves behind. The memory tests follow a handle through
// allocation, locking, resizing and freeing, where the lock count decides whether a block may
// move. The directory tests share a fixture that changes the working directory of the whole
// process and puts it back afterwards. The others compare the module path with /proc and the
// version, tick count and rounded division with fixed expectations.
TEST(GlobalMemory, MovableBlockMovesWhenResizedUnlocked)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(h, nullptr);
    auto* first = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(static_cast<void*>(first), h) << "a movable block's handle is not its address";
    for (int i = 0; i < 100; ++i) EXPECT_EQ(first[i], 0);
    for (int i = 0; i < 100; ++i) first[i] = static_cast<unsigned char>(i);
    // The single lock is released here, so the count drops to 0 and the call returns FALSE.
    // NO_ERROR is what tells this ordinary end from a failed unlock.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));

    // The block is unlocked, so it may move while its handle stays valid. After this call `first`
    // is compared only as an address and never read through.
    ASSERT_EQ(GlobalReAlloc(h, 1700, GMEM_MOVEABLE), h) << "the handle stays";
    EXPECT_EQ(GlobalSize(h), 1700u);
    auto* second = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "the memory moved";
    for (int i = 0; i < 100; ++i) EXPECT_EQ(second[i], i);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, LockedBlockOnlyChangesInPlaceUnlessAllowedToMove)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 64);

    // Clearing the last error makes sure that the code read below comes from the refused call. The
    // refusal must also leave the size at 64.
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 128, 0), nullptr) << "growing a locked block in place is refused";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), 64u);

    // Only bytes 0 to 31 survive this step. Byte 32 held 0xAB before, so finding 0 there after the
    // later growth to 256 proves that the new part was cleared.
    EXPECT_EQ(GlobalReAlloc(h, 32, 0), h) << "shrinking in place works";
    EXPECT_EQ(GlobalSize(h), 32u);
    EXPECT_EQ(GlobalLock(h), p) << "in place: same address, lock count 2";
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);

    EXPECT_EQ(GlobalReAlloc(h, 256, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << "GMEM_MOVEABLE lets a locked block move";
    // This is the third lock. The unlocks below therefore leave counts of 2 and 1 (TRUE), then 0
    // (FALSE with NO_ERROR), and the fourth finds nothing to release (FALSE with
    // ERROR_NOT_LOCKED).
    auto* moved = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(moved[0], 0xAB);
    EXPECT_EQ(moved[31], 0xAB);
    EXPECT_EQ(moved[32], 0) << "the new part is zeroed";
    EXPECT_EQ(moved[255], 0);

    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "the last unlock";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    GlobalFree(h);
}

TEST(GlobalMemory, BadAndFreedHandlesFail)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(h), nullptr);
    // Each call reports failure by a different value, so every entry carries its own check. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    struct Call {
        const char* name;
        bool (*fails)(HGLOBAL);
    };
    const Call calls[] = {
        {"GlobalLock", [](HGLOBAL m) { return GlobalLock(m) == nullptr; }},
        {"GlobalUnlock", [](HGLOBAL m) { return GlobalUnlock(m) == FALSE; }},
        {"GlobalSize", [](HGLOBAL m) { return GlobalSize(m) == 0; }},
        {"GlobalReAlloc", [](HGLOBAL m) { return GlobalReAlloc(m, 32, GMEM_MOVEABLE) == nullptr; }},
        {"GlobalFree", [](HGLOBAL m) { return GlobalFree(m) == m; }},
        {"GlobalFlags", [](HGLOBAL m) { return GlobalFlags(m) == GMEM_INVALID_HANDLE; }},
    };
    int local = 0;
    // Two kinds of bad handle are tried: one that was valid until it was freed, and the address of
    // a local variable that was never allocated.
    for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&local)}) {
        for (const Call& c : calls) {
            SetLastError(0);
            EXPECT_TRUE(c.fails(bad)) << c.name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.name;
        }
    }
}

TEST(GlobalMemory, FixedBlockHandleIsItsAddress)
{
    HGLOBAL h = GlobalAlloc(GPTR, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalReAlloc(h, 20, 0), nullptr) << "a fixed block cannot grow in place";
    // With a fixed block, moving changes the handle itself, so only the returned value may be used
    // from here on. It can also equal the old one, hence the condition below.
    HGLOBAL moved = GlobalReAlloc(h, 20, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalLock(moved), moved);
    EXPECT_EQ(GlobalSize(moved), 20u);
    if (moved != h) {
        EXPECT_EQ(GlobalSize(h), 0u) << "the old address is no handle any more";
    }
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, MovableBlockOfSizeZeroIsDiscarded)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Resizing to 0 drops the memory but keeps the handle: it cannot be locked until a later
    // resize gives it memory again.
    ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), h);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    GlobalFree(h);
}

class CurrentDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("quorvel-cwd-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        // The path is read back after the change instead of taken from m_dir, because the system
        // may report it differently, for instance when the temporary folder is reached through a
        // symbolic link.
        m_expected = std::filesystem::current_path().string();
    }
    void TearDown() override
    {
        // The process has to leave the folder before it is removed, or it would be left without a
        // valid working directory.
        std::filesystem::current_path(m_saved);
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_saved, m_dir;
    std::string m_expected;
};

TEST_F(CurrentDirectory, ReturnsLengthOrNeededSize)
{
    const DWORD length = static_cast<DWORD>(m_expected.size());
    char buffer[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(buffer), buffer), length);
    EXPECT_EQ(std::string(buffer), m_expected);

    // Exactly the path and its terminator fit.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(GetCurrentDirectoryA(length + 1, buffer), length);
    EXPECT_EQ(std::string(buffer), m_expected);

    // One byte short: the size needed, terminator included, and nothing written.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(GetCurrentDirectoryA(length, buffer), length + 1);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), length + 1);
}

TEST(ModuleFileName, IsTheRunningExecutable)
{
    char buffer[4096];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::filesystem::path(buffer), std::filesystem::canonical("/proc/self/exe"));
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, sizeof(buffer)), n);

    char small[5];
    // Five bytes hold four characters and the terminator. A cut path is reported by returning the
    // buffer size, 5, with the last error set.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(buffer, 4)) << "cut and terminated";

    int other = 0;
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&other), buffer, sizeof(buffer)), 0u);
}

TEST(Version, ReportsWindowsNtAndChecksTheSize)
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);

    // The structure takes 148 bytes: five DWORD fields and 128 characters. Any other size, even
    // one byte off, must be refused with the fields left as they were.
    for (DWORD size : {0u, 147u, 149u, 156u}) {
        OSVERSIONINFOA wrong{};
        wrong.dwOSVersionInfoSize = size;
        EXPECT_FALSE(GetVersionExA(&wrong)) << size;
        EXPECT_EQ(wrong.dwPlatformId, 0u) << size;
    }
}

TEST(TickCount, NeverGoesBackward)
{
    DWORD previous = GetTickCount();
    for (int i = 0; i < 1000; ++i) {
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFFFF to 0 it is
        // 1. A step back by 1 would give 4294967295 and fail.
        EXPECT_LE(static_cast<DWORD>(now - previous), 1000u);
        previous = now;
    }
}

TEST(MulDivision, RoundsHalfAwayFromZeroAndRejectsZero)
{
    struct Case {
        int a, b, c, expected;
    };
    // 80*96/720 is 10.67 and gives 11, 5/2 gives 3 and -5/2 gives -3, while 7/3 goes down to 2. A
    // zero divisor and a result too large for an int both give -1.
    const Case cases[] = {
        {80, 96, 720, 11}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {5, -1, 2, -3}, {7, 1, 3, 2}, {1, 1, 0, -1},
        {0x7FFFFFFF, 2, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
