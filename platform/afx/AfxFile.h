// The framework's file-error causes and the standard texts it shows for them.
#pragma once

#include "platform/afx/AfxString.h"

class CFileException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
};

// The standard text for a cause, with the file's path in it.
CString AfxFileErrorText(int cause, LPCSTR path);
