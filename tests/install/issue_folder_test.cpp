// Where the issue's files are found: the start folder, the folder named by MAGAZINE_ISSUE, the
// issue beside a build's programs or an installed tree's bin/.
#include "host/issue_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;

void put_issue(const fs::path& folder, int files = 5, const char* pattern = "kor00%d.dat") {
    fs::create_directories(folder);
    for (int n = 1; n <= files; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, pattern, n);
        std::ofstream(folder / name) << "issue";
    }
}

}  // namespace

TEST(IssueFolder, TheStartFolderTheBuildAndTheInstalledTreeInThatOrder) {
    test_support::TempDir t;
    const fs::path start = t.path() / "start", tree = t.path() / "tree";
    fs::create_directories(start);
    const fs::path program = tree / "bin" / "magazine";
    struct Case {
        const char* what;
        std::vector<fs::path> issues;  // folders that hold all five files
        fs::path expected;             // empty: none, or the start folder itself holds them
    } cases[] = {
        {"nothing anywhere", {}, {}},
        {"installed", {tree / "share/korvane"}, tree / "share/korvane"},
        {"built", {tree / "data"}, tree / "data"},
        {"built before installed", {tree / "data", tree / "share/korvane"}, tree / "data"},
        {"the start folder first", {start, tree / "share/korvane"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {start, tree / "data", tree / "share/korvane"})
            for (int n = 1; n <= 5; ++n) fs::remove(p / ("kor00" + std::to_string(n) + ".dat"));
        for (const fs::path& p : c.issues) put_issue(p);
        const host::IssueFolder found = host::find_issue_folder(start, nullptr, program);
        EXPECT_EQ(found.folder, c.expected);
    }
}

TEST(IssueFolder, AFolderWithSomeOfTheFilesIsNotTheIssueOneInCapitalsIs) {
    test_support::TempDir t;
    const fs::path start = t.path() / "start";
    fs::create_directories(start);
    put_issue(start, 4);                             // kor005.dat missing
    put_issue(t.path() / "data", 5, "KOR00%d.DAT");  // an issue copied from a DOS disk
    const host::IssueFolder found =
        host::find_issue_folder(start, nullptr, t.path() / "bin/magazine");
    EXPECT_EQ(found.folder, t.path() / "data");
}

TEST(IssueFolder, MagazineIssueNamesTheFolderEvenWhenItLacksTheFiles) {
    test_support::TempDir t;
    put_issue(t.path() / "share/korvane");
    const fs::path program = t.path() / "bin/magazine";
    const host::IssueFolder named = host::find_issue_folder(t.path(), "/no/such/issue", program);
    EXPECT_EQ(named.folder, "/no/such/issue");
    EXPECT_EQ(named.looked_in, (std::vector<fs::path>{t.path(), "/no/such/issue"}));
    // the start folder named is looked in once
    EXPECT_EQ(host::find_issue_folder(t.path(), t.path().c_str(), program).looked_in,
              (std::vector<fs::path>{t.path()}));
    // set but empty is unset
    EXPECT_EQ(host::find_issue_folder(t.path(), "", program).folder, t.path() / "share/korvane");
}

TEST(IssueFolder, TheLineSaysWhereItLookedAndHowToNameAFolder) {
    host::IssueFolder issue;
    issue.looked_in = {"/home/me", "/opt/k/data", "/opt/k/share/korvane"};
    EXPECT_EQ(host::issue_not_found("magazine", issue),
              "magazine: the issue's files (kor001.dat .. kor005.dat) were looked for in /home/me, "
              "/opt/k/data and /opt/k/share/korvane; to name the folder that holds them, set "
              "MAGAZINE_ISSUE=DIR");
    for (const char* name : {"kor001.dat", "KOR005.DAT", "Kor003.Dat"})
        EXPECT_TRUE(host::is_issue_file(name)) << name;
    for (const char* name : {"kor000.dat", "kor006.dat", "testgfx.lbm", "kor001.da", "xkor001.dat"})
        EXPECT_FALSE(host::is_issue_file(name)) << name;
}

// The PC's current directory reads through to the issue folder: the start folder's own files
// first, the issue's for the rest, and nothing ever written into the issue folder.
TEST(ReadThrough, TheStartFolderFirstTheIssueForTheRestWritesInTheStartFolder) {
    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    test_support::TempDir issue;
    issue.write("kor001.dat", {'i', 's', 's'});
    issue.write("kor002.dat", {'i', 's', 's'});
    t.dir.write("KOR002.DAT", {'o', 'w', 'n'});
    pc.read_through(issue.path());
    const auto first_byte = [&](const char* name) {
        const auto h = pc.open_file(name, platform::ACCESS_READ_WRITE);
        uint8_t b = 0;
        if (h) pc.read_file(*h, &b, 1), pc.close_file(*h);
        return h ? static_cast<char>(b) : '-';
    };
    EXPECT_EQ(first_byte("kor001.dat"), 'i');
    EXPECT_EQ(first_byte("KOR001.DAT"), 'i');
    EXPECT_EQ(first_byte("kor002.dat"), 'o');
    EXPECT_EQ(first_byte("kor003.dat"), '-');

    // An issue file opened for writing is only read: a write changes nothing there.
    const auto h = pc.open_file("kor001.dat", platform::ACCESS_READ_WRITE);
    ASSERT_TRUE(h);
    const uint8_t x[3] = {'x', 'x', 'x'};
    pc.write_file(*h, x, 3);
    pc.close_file(*h);
    EXPECT_EQ(issue.read("kor001.dat"), (std::vector<uint8_t>{'i', 's', 's'}));

    // A file made goes to the start folder, even one of an issue file's name.
    for (const char* name : {"myvote.vts", "kor001.dat"}) {
        const auto made = pc.create_file(name);
        ASSERT_TRUE(made);
        pc.write_file(*made, x, 3);
        EXPECT_TRUE(pc.close_file(*made));
        EXPECT_EQ(t.dir.read(name), (std::vector<uint8_t>{'x', 'x', 'x'})) << name;
    }
    EXPECT_FALSE(issue.exists("myvote.vts"));
    EXPECT_EQ(issue.read("kor001.dat"), (std::vector<uint8_t>{'i', 's', 's'}));
    EXPECT_EQ(first_byte("kor001.dat"), 'x');  // now the start folder's own

    EXPECT_FALSE(pc.open_file("kor003.dat", platform::ACCESS_READ));
    EXPECT_EQ(pc.files_not_found(), (std::vector<std::string>{"kor003.dat"}));
}

// A file of the issue in the start folder that the user may not read (mode 000) does not hide
// the issue folder's: the PC reads that one, and one line says which file could not be read and
// which is read instead; a start folder with such a file is not taken for the issue. (As root,
// the run is made without the capabilities that pass over a file's mode, so that it holds, and
// the folders of the build need not be open to any other user.)
TEST(IssueFolder, AnUnreadableFileInTheStartFolderIsPassedOverAndSaid) {
    const bool root = ::geteuid() == 0;
    if (root && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "MAGAZINE_ISSUE" : "the built issue");
        test_support::TempDir t;
        const fs::path start = t.path() / "start", good = t.path() / "good";
        fs::create_directories(start);
        fs::create_directories(good);
        for (int n = 1; n <= 5; ++n) {
            const std::string name = "kor00" + std::to_string(n) + ".dat";
            fs::copy_file(fs::path(KORVANE_DATA_DIR) / name, good / name);
            if (n == 5 || !named) fs::copy_file(good / name, start / name);
        }
        fs::permissions(start / "kor005.dat", fs::perms::none);
        std::ofstream(start / "s.txt") << "frames 10\nkey space\nframes 200\nshot menu\n";
        const fs::path issue = named ? good : fs::path(KORVANE_DATA_DIR);
        const std::string cmd =
            "cd '" + start.string() + "' && " +
            (root ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "") +
            "env MAGAZINE_HOST=headless MAGAZINE_SCRIPT=s.txt " +
            (named ? "MAGAZINE_ISSUE='" + good.string() + "' " : "") + "'" + KORVANE_BUILD_DIR +
            "/shell/magazine' >out.txt 2>err.txt";
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(3, WEXITSTATUS(status));  // the script's end
        std::ifstream in(start / "err.txt");
        const std::string err{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ("magazine: " + (start / "kor005.dat").string() +
                      " cannot be read (Permission denied); the issue folder's " +
                      (issue / "kor005.dat").lexically_normal().string() +
                      " is read instead\nmagazine: script ended\n",
                  err);
        EXPECT_TRUE(fs::exists(start / "menu.png"));  // the menu, in graphics: no menu.txt
        EXPECT_FALSE(fs::exists(start / "menu.txt"));
    }
}
