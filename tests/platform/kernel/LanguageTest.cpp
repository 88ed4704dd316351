// The user's default language from the locale variables: their order, empty
// ones, the forms of a locale name, and the identifiers of the languages and
// territories the game tells apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Windows.h"
#include "platform/kernel/Language.h"

namespace {

// Sets the three locale variables for the length of a scope and checks which Windows language
// identifier results. The constructor saves each old value before it replaces it, and the
// destructor writes the saved values back, so every table case starts from the same environment.
// One test goes through the variables and their order, the other hands locale names straight to
// the conversion. The environment belongs to the whole process, so only one such object should be
// alive at a time.
class Locale {
public:
    Locale(const char* all, const char* messages, const char* lang)
    {
        Put("LC_ALL", all);
        Put("LC_MESSAGES", messages);
        Put("LANG", lang);
    }
    ~Locale()
    {
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }

private:
    void Put(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // An unset variable is kept as nullopt, apart from one set to an empty string, so that
        // both can be restored exactly. The text is copied because setenv may invalidate the
        // pointer from getenv.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(Language, VariablesInOrderAnEmptyOneCountsAsUnset)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        LANGID expected;
    };
    // An identifier holds the language in its low ten bits and the variant above them: 0x0C07 is
    // language 7, variant 3. In the last case "C" is not empty, so it decides, and the German
    // names after it are not consulted.
    const Case cases[] = {
        {"de_AT.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", 0x0C07},
        {nullptr, "fr_FR.UTF-8", "it_IT.UTF-8", 0x040C},
        {"", "", "it_IT.UTF-8", 0x0410},
        {"", "fr_CH", "", 0x100C},
        {nullptr, nullptr, nullptr, 0x0409},
        {"", "", "", 0x0409},
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", 0x0409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all ? c.all : "(unset)") + " " + (c.messages ? c.messages : "(unset)") + " " +
                     (c.lang ? c.lang : "(unset)"));
        Locale locale(c.all, c.messages, c.lang);
        EXPECT_EQ(GetUserDefaultLangID(), c.expected);
    }
}

TEST(Language, LocaleNamesToIdentifiers)
{
    struct Case {
        const char* locale;
        LANGID expected;
    };
    // The encoding after a dot and the modifier after an @ do not matter, nor does the case of the
    // letters. A territory without an entry falls back to the language's main identifier, as de_BE
    // does to 0x0407, and an unlisted language falls back to 0x0409.
    const Case cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de_CH", 0x0807},        {"de_AT@euro", 0x0C07}, {"de_LU.ISO-8859-1", 0x1007},
        {"de_LI.UTF-8", 0x1407}, {"de", 0x0407},           {"de_BE.UTF-8", 0x0407}, {"DE_de", 0x0407},
        {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809},  {"en_AU", 0x0C09},       {"en_CA", 0x1009},
        {"en_NZ", 0x1409},       {"en_IE", 0x1809},        {"en_ZA", 0x1C09},       {"en_IN", 0x4009},
        {"fr_FR", 0x040C},       {"fr_BE", 0x080C},        {"fr_CA", 0x0C0C},       {"fr_LU", 0x140C},
        {"fr_MC", 0x180C},       {"it_IT", 0x0410},        {"it_CH", 0x0810},       {"cs_CZ.UTF-8", 0x0405},
        {"es_ES.UTF-8", 0x0C0A}, {"es_MX", 0x080A},        {"es_AR", 0x2C0A},       {"es_PR", 0x500A},
        {"es_US", 0x540A},       {"es", 0x0C0A},           {"pt_BR", 0x0416},       {"pt_PT", 0x0816},
        {"pl_PL", 0x0415},       {"hu_HU", 0x040E},        {"nl_NL", 0x0413},       {"nl_BE", 0x0813},
        {"da_DK.UTF-8", 0x0406}, {"C", 0x0409},            {"C.UTF-8", 0x0409},     {"POSIX", 0x0409},
        {"ja_JP.UTF-8", 0x0409}, {"sv_SE", 0x0409},        {"", 0x0409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(platform::LangIdOfLocale(c.locale), c.expected);
    }
}

}  // namespace
