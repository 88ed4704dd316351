// The registry's reads at the length of the caller's buffer: a default
// value that fits, terminator included, is read whole; a longer one is not
// read at all, and the buffer and the bytes after it stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Windows.h"
#include "platform/shell/Registry.h"
#include "tests/platform/shell/XdgTree.h"

namespace {

using xdgtest::XdgTree;

TEST(Registry, AValueLongerThanTheBufferIsNotReadAtAll)
{
    XdgTree tree;
    struct Case {
        const char* id;
        size_t length;  // of the open command, without its terminator
        LONG error;
    };
    const Case cases[] = {
        {"fits.desktop", MAX_PATH - 1, ERROR_SUCCESS},
        {"one-over.desktop", MAX_PATH, ERROR_MORE_DATA},
        {"long.desktop", 3 * MAX_PATH, ERROR_MORE_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // "/" and x's, then " %u", which the command shows as " %1".
        const std::string command = std::string(1, '/').append(c.length - 4, 'x').append(" %1");
        tree.Entry(c.id, command.substr(0, command.size() - 2) + "%u");
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string(c.id) + "\\shell\\open\\command").c_str(), 0,
                                KEY_QUERY_VALUE, &key),
                  ERROR_SUCCESS);
        // The caller's buffer of one path length, with guard bytes after it.
        char memory[MAX_PATH + 64];
        std::memset(memory, '#', sizeof(memory));
        memory[0] = '\0';
        LONG size = MAX_PATH;
        EXPECT_EQ(RegQueryValueA(key, nullptr, memory, &size), c.error);
        EXPECT_EQ(size, static_cast<LONG>(c.length + 1)) << "the size it takes";
        if (c.error == ERROR_SUCCESS) {
            EXPECT_EQ(std::string(memory), command);
        } else {
            EXPECT_EQ(memory[0], '\0') << "the buffer is not used";
            EXPECT_EQ(std::string(memory + 1, MAX_PATH - 1), std::string(MAX_PATH - 1, '#'));
        }
        EXPECT_EQ(std::string(memory + MAX_PATH, 64), std::string(64, '#')) << "nothing written past the buffer";
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

}  // namespace
