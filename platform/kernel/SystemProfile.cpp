/*
 * Keeps a process-wide table of section and entry names with a callback for each, and answers
 * integer profile reads from it. Registering a known pair replaces its callback; a read runs the
 * matching callback or returns the caller's default.
 */
#include "platform/kernel/SystemProfile.h"

#include <strings.h>

#include <string>
#include <vector>

namespace {

struct Entry {
    std::string section;
    std::string entry;
    int (*answer)();
};

std::vector<Entry>& Entries()
{
    // Created on first use and not destroyed, so static initialisers elsewhere can register and
    // reads during exit still find the table.
    static auto* entries = new std::vector<Entry>();
    return *entries;
}

}  // namespace

namespace platform {

void RegisterSystemProfileInt(const char* section, const char* entry, int (*answer)())
{
    for (Entry& e : Entries()) {
        if (strcasecmp(e.section.c_str(), section) == 0 && strcasecmp(e.entry.c_str(), entry) == 0) {
            e.answer = answer;
            return;
        }
    }
    Entries().push_back(Entry{section, entry, answer});
}

}  // namespace platform

UINT GetProfileIntA(LPCSTR section, LPCSTR entry, INT defaultValue)
{
    if (section && entry) {
        for (const Entry& e : Entries())
            if (strcasecmp(e.section.c_str(), section) == 0 && strcasecmp(e.entry.c_str(), entry) == 0)
                return static_cast<UINT>(e.answer());
    }
    return static_cast<UINT>(defaultValue);
}
