#include "core/ScoreTable.h"

#include "core/CalendarTime.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t ENTRY_SIZE = sizeof(SCOREENTRY);
constexpr size_t NAME_SIZE = sizeof(SCOREENTRY::name);

// Closes the descriptor on every early return; Close() reports the result of
// the final close itself.
class CFileHandle
{
public:
    explicit CFileHandle(int fd) : m_fd(fd) {}
    ~CFileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    int Get() const { return m_fd; }

    // Linux releases the descriptor even when close is interrupted, so EINTR
    // is no failure here and must not be retried.
    bool Close(int& error)
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) == 0 || errno == EINTR)
            return true;
        error = errno;
        return false;
    }

private:
    int m_fd;
};

// Reads up to size bytes at offset; stops early only at the end of the file.
bool ReadAt(int fd, unsigned char* buffer, size_t size, off_t offset, size_t& got, int& error)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAt(int fd, const unsigned char* buffer, size_t size, off_t offset, int& error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            // A regular file that takes nothing has no room left.
            error = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void DecodeEntry(const unsigned char* bytes, SCOREENTRY& entry)
{
    std::memcpy(entry.name, bytes, sizeof entry.name);
    std::memcpy(entry.date, bytes + offsetof(SCOREENTRY, date), sizeof entry.date);
    const unsigned char* s = bytes + offsetof(SCOREENTRY, seconds);
    const uint32_t raw = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8)
        | (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
    entry.seconds = static_cast<int32_t>(raw);
}

void EncodeEntry(const SCOREENTRY& entry, unsigned char* bytes)
{
    std::memcpy(bytes, entry.name, sizeof entry.name);
    std::memcpy(bytes + offsetof(SCOREENTRY, date), entry.date, sizeof entry.date);
    const auto raw = static_cast<uint32_t>(entry.seconds);
    unsigned char* s = bytes + offsetof(SCOREENTRY, seconds);
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<unsigned char>(raw >> (8 * i));
}

// A text field ends at its first zero byte or at its end.
std::string FieldText(const char* field, size_t size)
{
    const void* zero = std::memchr(field, 0, size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size;
    return std::string(field, length);
}

// "%d/%b/%Y" as the "C" locale writes it, whatever locale the process runs in.
std::string FormatDate(std::time_t when)
{
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return std::string();

    std::string text;
    if (local.tm_mday < 10)
        text += '0';
    text += std::to_string(local.tm_mday);
    text += '/';
    text += MONTHS[local.tm_mon];
    text += '/';
    const long year = 1900L + local.tm_year;
    if (year >= 0 && year < 1000)
        text += std::string(year < 10 ? 3 : year < 100 ? 2 : 1, '0');
    text += std::to_string(year);
    return text;
}

// The longest prefix of at most limit bytes that ends on a UTF-8 character
// boundary; a malformed run is cut anywhere after three steps back.
size_t CutLength(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t cut = limit;
    while (cut + 3 > limit && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

CScoreTable::CScoreTable()
{
    std::memset(m_entries, 0, sizeof m_entries);
}

void CScoreTable::SetFileErrorReporter(FileErrorReporter reporter)
{
    m_reportFileError = std::move(reporter);
}

void CScoreTable::Reset(const std::string& directory, int level)
{
    m_strPath = directory + "/scores.dat";
    m_nLevel = level;
    std::memset(m_entries, 0, sizeof m_entries);
}

FileErrorCause CScoreTable::CauseFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return FileErrorCause::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileErrorCause::BadPath;
    case EMFILE:
    case ENFILE:
        return FileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileErrorCause::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return FileErrorCause::DiskFull;
    case EIO:
        return FileErrorCause::HardIO;
    default:
        return FileErrorCause::Generic;
    }
}

void CScoreTable::ReportFileError(FileErrorCause cause, bool fileWasOpen) const
{
    if (m_reportFileError)
        m_reportFileError(m_strPath, cause, fileWasOpen);
}

void CScoreTable::ReportErrno(int error, bool fileWasOpen) const
{
    ReportFileError(CauseFromErrno(error), fileWasOpen);
}

bool CScoreTable::LevelIsValid() const
{
    // Any other level would reach past the four blocks.
    return m_nLevel >= 0 && m_nLevel < LEVEL_COUNT;
}

int CScoreTable::OpenFile()
{
    // The first attempt opens an existing file, the second creates it. Neither
    // truncates: a file that another game held during the first attempt may be
    // free by the second, and its scores stay. A new file starts empty anyway.
    // A link in the file's place is never followed, so a planted link cannot
    // make the game overwrite or create a file elsewhere.
    for (const bool create : {false, true}) {
        const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | (create ? O_CREAT : 0);
        int fd;
        do
            fd = ::open(m_strPath.c_str(), flags, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int error = errno;
            struct stat link{};
            if (error == ELOOP && ::lstat(m_strPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                ReportFileError(FileErrorCause::AccessDenied, false);
            else
                ReportErrno(error, false);
            continue;
        }

        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked < 0 && errno == EINTR);
        if (locked < 0) {
            const int error = errno;
            ::close(fd);
            ReportFileError(error == EWOULDBLOCK ? FileErrorCause::SharingViolation
                                                 : CauseFromErrno(error),
                            false);
            continue;
        }

        return fd;
    }
    return -1;
}

bool CScoreTable::ReadBlock(int fd)
{
    struct stat status{};
    if (::fstat(fd, &status) < 0) {
        ReportErrno(errno, true);
        return false;
    }
    int error = 0;
    if (status.st_size < FILE_SIZE) {
        static constexpr unsigned char ZEROS[FILE_SIZE] = {};
        if (!WriteAt(fd, ZEROS, sizeof ZEROS, 0, error)) {
            ReportErrno(error, true);
            return false;
        }
    }

    unsigned char block[BLOCK_SIZE];
    size_t got = 0;
    if (!ReadAt(fd, block, sizeof block, m_nLevel * BLOCK_SIZE, got, error)) {
        ReportErrno(error, true);
        return false;
    }
    if (got < sizeof block)
        return false;
    for (int k = 0; k < ENTRY_COUNT; ++k)
        DecodeEntry(block + k * ENTRY_SIZE, m_entries[k]);
    return true;
}

bool CScoreTable::WriteBlock(int fd)
{
    unsigned char block[BLOCK_SIZE];
    for (int k = 0; k < ENTRY_COUNT; ++k)
        EncodeEntry(m_entries[k], block + k * ENTRY_SIZE);

    int error = 0;
    if (!WriteAt(fd, block, sizeof block, m_nLevel * BLOCK_SIZE, error)) {
        ReportErrno(error, true);
        return false;
    }
    // A saved score is one that is on the disk.
    int synced;
    do
        synced = ::fsync(fd);
    while (synced < 0 && errno == EINTR);
    if (synced < 0) {
        ReportErrno(errno, true);
        return false;
    }
    return true;
}

bool CScoreTable::Load()
{
    if (!LevelIsValid())
        return false;
    CFileHandle file(OpenFile());
    if (file.Get() < 0)
        return false;
    return ReadBlock(file.Get());
}

bool CScoreTable::Save()
{
    if (!LevelIsValid())
        return false;
    CFileHandle file(OpenFile());
    if (file.Get() < 0)
        return false;
    if (!WriteBlock(file.Get()))
        return false;
    int error = 0;
    if (!file.Close(error)) {
        ReportErrno(error, true);
        return false;
    }
    return true;
}

bool CScoreTable::Qualifies(int seconds)
{
    if (!Load())
        return false;
    for (const SCOREENTRY& entry : m_entries) {
        if (entry.seconds == 0 || seconds < entry.seconds)
            return true;
    }
    return false;
}

bool CScoreTable::Insert(const std::string& name, int seconds)
{
    // One open and one lock from reading the table to writing it back:
    // another game that saved in between would lose its score.
    if (!LevelIsValid())
        return false;
    CFileHandle file(OpenFile());
    if (file.Get() < 0 || !ReadBlock(file.Get()))
        return false;

    int place = 0;
    while (place < ENTRY_COUNT && m_entries[place].seconds != 0
           && m_entries[place].seconds <= seconds)
        ++place;
    if (place == ENTRY_COUNT)
        return false;

    for (int k = ENTRY_COUNT - 1; k > place; --k)
        m_entries[k] = m_entries[k - 1];

    SCOREENTRY& entry = m_entries[place];
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.name, name.data(), CutLength(name, NAME_SIZE));
    const std::string date = FormatDate(QuorvelCalendarTime());
    std::memcpy(entry.date, date.data(), std::min(date.size(), sizeof entry.date - 1));
    entry.seconds = seconds;

    if (!WriteBlock(file.Get()))
        return false;
    int error = 0;
    if (!file.Close(error)) {
        ReportErrno(error, true);
        return false;
    }
    return true;
}

SCOREENTRY CScoreTable::GetEntry(int k) const
{
    SCOREENTRY entry{};
    if (k >= 0 && k < ENTRY_COUNT)
        entry = m_entries[k];
    return entry;
}

std::string CScoreTable::GetEntryText(int k) const
{
    const SCOREENTRY entry = GetEntry(k);
    if (entry.seconds == 0)
        return std::string();
    return FieldText(entry.name, sizeof entry.name) + " " + FieldText(entry.date, sizeof entry.date)
        + " " + std::to_string(entry.seconds) + " seconds.";
}

std::string CScoreTable::GetModeName(int level)
{
    static constexpr const char* NAMES[] = {"Beginner", "Advanced", "Expert", "Professional"};
    if (level < 0 || level >= LEVEL_COUNT)
        return std::string();
    return NAMES[level];
}

std::string CScoreTable::GetTitleText() const
{
    return "Best results in - " + GetModeName(m_nLevel) + " - mode";
}
