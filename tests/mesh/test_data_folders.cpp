// Where an installed program finds its shared files: share/parlimo beside its bin/
// folder, tried on folder trees made here; the running test binary's own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mesh/data_folders.h"

namespace fs = std::filesystem;

TEST(DataFolders, ShareParlimoBesideTheProgramsBinFolderElseTheFallback) {
    char pattern[] = "/tmp/parlimo-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "opt/x/bin");
    fs::create_directories(root / "opt/x/share/parlimo/sample");
    fs::create_directories(root / "usr/local/bin");
    fs::create_directories(root / "usr/local/share/other");
    struct Case {
        fs::path program;
        std::string expected;
    };
    const Case cases[] = {
        {root / "opt/x/bin", (root / "opt/x/share/parlimo").string()},
        {root / "usr/local/bin", "fallback"},    // installed elsewhere: no share/parlimo
        {root / "nowhere/bin", "fallback"},
        {"", "fallback"},
    };
    for (const Case& c : cases) EXPECT_EQ(data_folder_for(c.program.string(), "fallback"), c.expected) << c.program;
    fs::remove_all(root);
}

TEST(DataFolders, TheRunningProgramsFolderAndItsData) {
    EXPECT_EQ(fs::path(program_folder()), fs::canonical(PARLIMO_TEST_BINARY_DIR));
    // Run from the build folder, the data is the source tree's.
    EXPECT_TRUE(fs::exists(shared_data_folder() + "/sample/take1.scene")) << shared_data_folder();
    EXPECT_EQ(plugin_folder(), "") << "a build folder has no lib/parlimo beside it";
}
