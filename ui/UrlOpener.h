// The game's way to the web: a URL opened in the user's browser, the warning
// when that fails, and the user's language, which picks the pages.
#pragma once

#include "platform/Windows.h"

// Opens the URL through the shell; when the shell refuses, starts the
// browser registered for ".htm" files with the URL. A URL that would not be
// one word of that command line, or would be an option (a blank, a quotation
// mark, a leading dash), is never handed to it. Greater than 32 on success,
// otherwise the failure code of the shell or of the start.
int OpenUrl(LPCSTR url, int showCommand);

// Shows "Can't open link:" with the text of the failure code.
void ReportUrlError(int code);

// Reads the default value of root\subKey into value (room for 260 bytes,
// terminator included): ERROR_SUCCESS, or the registry's error code.
long ReadDefaultValue(HKEY root, LPCSTR subKey, LPSTR value);

// 1 German, 2 English and every language not listed, 3 French, 4 Italian,
// 5 Czech, 6 Spanish, 7 Portuguese, 8 Polish, 9 Hungarian, 10 Dutch,
// 11 Danish: from the user's default language, asked anew at each call.
int GetLanguageCode();
