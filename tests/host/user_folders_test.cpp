// The XDG user folders as a user-dirs.dirs file names them, and where it names none.
#include <gtest/gtest.h>

#include "host/user_folders.h"

namespace {

// Checks how the text of a user-dirs.dirs file, a key, the home folder and a default name give one
// folder: a usable quoted value wins, and otherwise the default name under the home folder is
// expected.
TEST(UserFolders, AsTheUserDirsFileNamesThem) {
    const std::filesystem::path home = "/home/ana";
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ana/Dokumente"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n",
         "/home/ana/My Papers"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/ana/"},  // turned off: the home folder itself
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/ana/b"},
        {"XDG_DOCUMENTS_DIRX=\"$HOME/x\"\n", "/home/ana/Documents"},  // another key
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", "/home/ana/Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", "/home/ana/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", "/home/ana/Documents"},
        {"", "/home/ana/Documents"},
    };
    // The file's text is passed, not a path to it. When a key is given twice the last line counts,
    // and paths compare with their trailing slash, so "/home/ana/" would not equal "/home/ana".
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::path(c.expected),
                  host::user_folder(c.file, "XDG_DOCUMENTS_DIR", home, "Documents"))
            << c.file;
}

}  // namespace
