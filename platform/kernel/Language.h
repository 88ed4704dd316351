// The user's default language, from the POSIX locale.
#pragma once

#include "platform/Windows.h"

#define MAKELANGID(primary, sub) (static_cast<WORD>((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary)))
#define PRIMARYLANGID(lang) (static_cast<WORD>(lang) & 0x3FF)
#define SUBLANGID(lang) (static_cast<WORD>(lang) >> 10)

#define LANG_NEUTRAL 0x00
#define LANG_CZECH 0x05
#define LANG_DANISH 0x06
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0A
#define LANG_FRENCH 0x0C
#define LANG_HUNGARIAN 0x0E
#define LANG_ITALIAN 0x10
#define LANG_DUTCH 0x13
#define LANG_POLISH 0x15
#define LANG_PORTUGUESE 0x16

// The language identifier of the locale that names the messages' language:
// LC_ALL, then LC_MESSAGES, then LANG (an empty variable counts as unset),
// of the form language[_TERRITORY][.codeset][@modifier]. German, English,
// French, Italian, Czech, Spanish, Portuguese, Polish, Hungarian, Dutch and
// Danish are known with their territories; a known language of another
// territory gives the language's main identifier. "C", "POSIX", no locale
// and every other language give English (United States), 0x0409.
LANGID GetUserDefaultLangID();

namespace platform {

// The identifier of one locale name, as above.
LANGID LangIdOfLocale(const char* locale);

// The locale that names the messages' language (LC_ALL, LC_MESSAGES, LANG),
// or null when none is set.
const char* MessagesLocale();

}  // namespace platform
