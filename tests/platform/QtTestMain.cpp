// GoogleTest main for tests that need Qt: the tests run inside a
// QApplication, on the offscreen platform unless QT_QPA_PLATFORM is set, and
// HOME and the XDG folders point into a temporary directory removed at the
// end, so that nothing (font caches, settings) touches the real home.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    const char* home = mkdtemp(pattern.data());
    if (!home) return 2;
    const std::filesystem::path root(home);
    for (const char* sub : {"config", "cache", "data", "runtime"}) std::filesystem::create_directories(root / sub);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
