/*
 * Turns a CFileException cause code into an English message that names the file concerned.
 */
#include "platform/afx/AfxFile.h"

CString AfxFileErrorText(int cause, LPCSTR path)
{
    // Has no initial value, so each case, the default included, must assign it before the return.
    const char* format;
    switch (cause) {
    case CFileException::fileNotFound: format = "%1 was not found."; break;
    case CFileException::badPath: format = "%1 contains an invalid path."; break;
    case CFileException::tooManyOpenFiles: format = "%1 could not be opened because there are too many open files."; break;
    case CFileException::accessDenied: format = "Access to %1 was denied."; break;
    case CFileException::invalidFile: format = "An incorrect file handle was associated with %1."; break;
    case CFileException::removeCurrentDir: format = "%1 could not be removed because it is the current directory."; break;
    case CFileException::directoryFull: format = "%1 could not be created because the directory is full."; break;
    case CFileException::badSeek: format = "Seek failed on %1"; break;
    case CFileException::hardIO: format = "A hardware I/O error was reported while accessing %1."; break;
    case CFileException::sharingViolation: format = "A sharing violation occurred while accessing %1."; break;
    case CFileException::lockViolation: format = "A locking violation occurred while accessing %1."; break;
    case CFileException::diskFull: format = "Disk full while accessing %1."; break;
    case CFileException::endOfFile: format = "An attempt was made to access %1 past its end."; break;
    // Causes without a case of their own end up here, so the caller gets a message for any code.
    default: format = "An unexpected error occurred while accessing %1."; break;
    }
    // The path takes the place of %1: diskFull with "a.txt" gives "Disk full while accessing
    // a.txt."
    return AfxFormatText(format, path);
}
