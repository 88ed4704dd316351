/*
 * Turns a POSIX locale name into a Windows language identifier by table lookup. The locale is
 * taken from the environment, split into language and territory, folded to the case the tables use
 * and looked up first by language, then by territory. The tables are constant and nothing is
 * cached, so a later call sees a changed environment.
 */
#include "platform/kernel/Language.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Territory {
    // Upper case, as LangIdOfLocale folds the territory before comparing; a null code ends a list,
    // and the lookup loop has no other bound.
    const char* code;
    WORD sub;
};

struct Language {
    // Lower case, to match the folded language.
    const char* code;
    WORD primary;
    WORD mainSub;  // the sublanguage of the language alone or of an unlisted territory
    const Territory* territories;
};

constexpr WORD kEnglishUS = MAKELANGID(LANG_ENGLISH, 1);

const Territory kGerman[] = {{"DE", 1}, {"CH", 2}, {"AT", 3}, {"LU", 4}, {"LI", 5}, {nullptr, 0}};
const Territory kEnglish[] = {{"US", 1},  {"GB", 2},  {"AU", 3},  {"CA", 4},  {"NZ", 5},  {"IE", 6},
                              {"ZA", 7},  {"JM", 8},  {"BZ", 10}, {"TT", 11}, {"ZW", 12}, {"PH", 13},
                              {"IN", 16}, {"MY", 17}, {"SG", 18}, {nullptr, 0}};
const Territory kFrench[] = {{"FR", 1}, {"BE", 2}, {"CA", 3}, {"CH", 4}, {"LU", 5}, {"MC", 6}, {nullptr, 0}};
const Territory kItalian[] = {{"IT", 1}, {"CH", 2}, {nullptr, 0}};
const Territory kCzech[] = {{"CZ", 1}, {nullptr, 0}};
// Spain has the modern sort (3); sublanguage 1 is the traditional one.
const Territory kSpanish[] = {{"ES", 3},  {"MX", 2},  {"GT", 4},  {"CR", 5},  {"PA", 6},  {"DO", 7},  {"VE", 8},
                              {"CO", 9},  {"PE", 10}, {"AR", 11}, {"EC", 12}, {"CL", 13}, {"UY", 14}, {"PY", 15},
                              {"BO", 16}, {"SV", 17}, {"HN", 18}, {"NI", 19}, {"PR", 20}, {"US", 21}, {nullptr, 0}};
const Territory kPortuguese[] = {{"BR", 1}, {"PT", 2}, {nullptr, 0}};
const Territory kPolish[] = {{"PL", 1}, {nullptr, 0}};
const Territory kHungarian[] = {{"HU", 1}, {nullptr, 0}};
const Territory kDutch[] = {{"NL", 1}, {"BE", 2}, {nullptr, 0}};
const Territory kDanish[] = {{"DK", 1}, {nullptr, 0}};

const Language kLanguages[] = {
    {"de", LANG_GERMAN, 1, kGerman},         {"en", LANG_ENGLISH, 1, kEnglish},
    {"fr", LANG_FRENCH, 1, kFrench},         {"it", LANG_ITALIAN, 1, kItalian},
    {"cs", LANG_CZECH, 1, kCzech},           {"es", LANG_SPANISH, 3, kSpanish},
    {"pt", LANG_PORTUGUESE, 2, kPortuguese}, {"pl", LANG_POLISH, 1, kPolish},
    {"hu", LANG_HUNGARIAN, 1, kHungarian},   {"nl", LANG_DUTCH, 1, kDutch},
    {"da", LANG_DANISH, 1, kDanish},
};

// An empty variable gives null, so that MessagesLocale goes on to the next one. The text belongs
// to the environment and is not to be freed.
const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string Folded(const std::string& text, bool upper)
{
    std::string out = text;
    for (char& c : out) {
        // The character functions are undefined for negative values, which a plain char above 0x7F
        // may have.
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
    }
    return out;
}

}  // namespace

namespace platform {

LANGID LangIdOfLocale(const char* locale)
{
    if (!locale) return kEnglishUS;
    std::string name(locale);
    // Codeset and modifier go first: "de_CH.UTF-8" becomes "de_CH", then "de" and "CH", which
    // gives (2 << 10) | 7 = 0x0807. With neither present, find_first_of gives npos and the whole
    // name stays.
    name = name.substr(0, name.find_first_of(".@"));
    const size_t underscore = name.find('_');
    const std::string language = Folded(name.substr(0, underscore), false);
    const std::string territory = underscore == std::string::npos ? std::string()
                                                                   : Folded(name.substr(underscore + 1), true);
    for (const Language& l : kLanguages) {
        if (language != l.code) continue;
        for (const Territory* t = l.territories; t->code; ++t)
            if (territory == t->code) return MAKELANGID(l.primary, t->sub);
        // No territory or an unlisted one: "pt" alone gives (2 << 10) | 0x16 = 0x0816.
        return MAKELANGID(l.primary, l.mainSub);
    }
    return kEnglishUS;
}

}  // namespace platform

const char* platform::MessagesLocale()
{
    const char* locale = Variable("LC_ALL");
    if (!locale) locale = Variable("LC_MESSAGES");
    if (!locale) locale = Variable("LANG");
    return locale;
}

LANGID GetUserDefaultLangID()
{
    return platform::LangIdOfLocale(platform::MessagesLocale());
}
