// The string table of Quorvel.
#include "platform/internal/Resources.h"
#include "res/resource.h"

namespace {

const platform::StringTableEntry kStrings[] = {
    {IDS_TITLE, "Quorvel 1.0.0.2"},
};

const platform::StringTableRegistration kRegistration(kStrings);

}  // namespace
