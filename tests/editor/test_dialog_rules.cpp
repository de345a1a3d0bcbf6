// The rules both file dialogs share (platform/file_dialog_rules.cpp): the default
// extension a chosen name gets and the file a replace question names, for names with
// no folder, a trailing '/', dot-files, several dots and UTF-8.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_dialog.h"

namespace fs = std::filesystem;

TEST(DialogRules, TheDefaultExtensionGoesOnlyOnANameWithoutADot) {
    struct Case {
        const char* path;
        const char* extension;
        const char* want;   // worked by hand
    } cases[] = {
        {"take", "scene", "take.scene"},
        {"/home/a/take", "scene", "/home/a/take.scene"},
        {"take.v2", "scene", "take.v2"},
        {"my.takes/take", "scene", "my.takes/take.scene"},   // a dot in the folder does not count
        {"take.", "scene", "take."},
        {".scene", "scene", ".scene"},                       // a dot-file keeps its name
        {"dir/.hidden", "obj", "dir/.hidden"},
        {"a.b.c", "obj", "a.b.c"},
        {"dir/", "scene", "dir/"},                           // no file name: left as typed
        {"", "scene", ""},
        {"a//take", "scene", "a//take.scene"},
        {"K\u00f6pfe/Gesicht \u00fc", "obj", "K\u00f6pfe/Gesicht \u00fc.obj"},
        {"take", "", "take"},
        {"take", nullptr, "take"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(with_default_extension(c.path, c.extension), c.want) << c.path << " + " << (c.extension ? c.extension : "null");
}

TEST(DialogRules, TheReplaceQuestionNamesTheFileWithoutItsFolder) {
    const fs::path dir = fs::temp_directory_path() / ("parlimo-dialog-rules-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::pair<const char*, const char*> cases[] = {
        {"kept.scene", "kept.scene"},
        {"sub/take.v2.scene", "take.v2.scene"},
        {"sub/.scene", ".scene"},
        {"a.b/K\u00f6pfe \u00fc.obj", "K\u00f6pfe \u00fc.obj"},
    };
    FileDialogRequest save;
    save.save = true;
    for (const auto& [file, name] : cases) {
        const fs::path p = dir / file;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "old\n";
        EXPECT_EQ(replace_question(save, p.string()),
                  std::string("A file named \"") + name + "\" already exists. Do you want to replace it?")
            << file;
        EXPECT_EQ(replace_question(FileDialogRequest{}, p.string()), "") << file;   // an open dialog asks nothing
    }
    // A name without a folder, from the working folder; a folder or a new name asks nothing.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::string bare = replace_question(save, "kept.scene");
    const std::string folder = replace_question(save, "sub/");
    const std::string fresh = replace_question(save, "new.scene");
    fs::current_path(before);
    EXPECT_EQ(bare, "A file named \"kept.scene\" already exists. Do you want to replace it?");
    EXPECT_EQ(folder, "");
    EXPECT_EQ(fresh, "");
    fs::remove_all(dir);
}
