#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

// One high-score entry, laid out as its 64 bytes in "scores.dat". The seconds
// field is little-endian in the file whatever the host's byte order.
struct SCOREENTRY
{
    char name[30];   // zero after the name, none when it fills the field
    char date[30];   // "05/Dec/2000", zeros after it
    int32_t seconds; // 0 marks an empty entry
};

static_assert(sizeof(SCOREENTRY) == 64);
static_assert(offsetof(SCOREENTRY, name) == 0);
static_assert(offsetof(SCOREENTRY, date) == 30);
static_assert(offsetof(SCOREENTRY, seconds) == 60);
static_assert(std::is_trivially_copyable_v<SCOREENTRY>);

enum class FileErrorCause
{
    NotFound,
    BadPath,
    TooManyOpenFiles,
    AccessDenied,
    SharingViolation,
    LockViolation,
    DiskFull,
    EndOfFile,
    HardIO,
    Generic
};

// Called once for every failed file operation; fileWasOpen tells an open or
// create attempt (false) from a failure on the open file (true).
using FileErrorReporter =
    std::function<void(const std::string& path, FileErrorCause cause, bool fileWasOpen)>;

// One level's table of the five best times, read from and written to its
// 320-byte block of "scores.dat". Each operation opens, locks and closes the
// file; an insertion holds it from its read to its write.
class CScoreTable
{
public:
    static constexpr int ENTRY_COUNT = 5;
    static constexpr int LEVEL_COUNT = 4;
    static constexpr long BLOCK_SIZE = ENTRY_COUNT * 64;
    static constexpr long FILE_SIZE = LEVEL_COUNT * BLOCK_SIZE;

    CScoreTable();

    void SetFileErrorReporter(FileErrorReporter reporter);

    // Sets the file to directory + "/scores.dat" and the level, and empties
    // the entries.
    void Reset(const std::string& directory, int level);

    bool Load();
    bool Save();
    bool Qualifies(int seconds);
    bool Insert(const std::string& name, int seconds);

    // Entry k, 0..4; an all-zero entry for any other k.
    SCOREENTRY GetEntry(int k) const;
    // "name date seconds seconds." or empty for an empty entry.
    std::string GetEntryText(int k) const;
    static std::string GetModeName(int level);
    std::string GetTitleText() const;
    const std::string& GetPath() const { return m_strPath; }
    int GetLevel() const { return m_nLevel; }

    // Maps an errno value to the cause handed to the reporter.
    static FileErrorCause CauseFromErrno(int error);

private:
    int OpenFile();
    // The level's block from and to a file that OpenFile opened and locked.
    bool ReadBlock(int fd);
    bool WriteBlock(int fd);
    void ReportFileError(FileErrorCause cause, bool fileWasOpen) const;
    void ReportErrno(int error, bool fileWasOpen) const;
    bool LevelIsValid() const;

    std::string m_strPath;
    int m_nLevel = 0;
    SCOREENTRY m_entries[ENTRY_COUNT];
    FileErrorReporter m_reportFileError;
};
