// The DOS files of the current directory: reading, and the files the programs write, which take
// an older file's place only when complete and never replace what they must not.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_pc.h"

namespace {

using test_support::TestPc;
namespace fs = std::filesystem;

std::vector<std::string> file_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Creates name, writes bytes and closes it; whether the close said the file was saved.
bool save(platform::Pc& pc, const char* name, const std::vector<uint8_t>& bytes) {
    const auto h = pc.create_file(name);
    if (!h) return false;
    pc.write_file(*h, bytes.data(), static_cast<uint16_t>(bytes.size()));
    return pc.close_file(*h);
}

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The id of a process that has ended.
pid_t ended_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

const std::vector<uint8_t> OLD(16, 'o'), NEW(16, 'n');

}  // namespace

TEST(Files, CreateReplacesOnlyAfterACompleteWrite) {
    TestPc t;
    t.dir.write("a.vts", {1, 2, 3});
    auto h = t.pc->create_file("a.vts");
    ASSERT_TRUE(h);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), t.dir.read("a.vts"));  // old file still whole
    const uint8_t data[3] = {9, 8, 7};
    t.pc->write_file(*h, data, 3);
    EXPECT_TRUE(t.pc->close_file(*h));
    EXPECT_EQ((std::vector<uint8_t>{9, 8, 7}), t.dir.read("a.vts"));
    EXPECT_FALSE(t.pc->create_file("../x.vts"));
    // DOS names know no case: the file of the name in another case is the one replaced.
    h = t.pc->create_file("A.VTS");
    const uint8_t other[3] = {4, 5, 6};
    t.pc->write_file(*h, other, 3);
    EXPECT_TRUE(t.pc->close_file(*h));
    EXPECT_EQ((std::vector<uint8_t>{4, 5, 6}), t.dir.read("a.vts"));
    EXPECT_FALSE(t.dir.exists("A.VTS"));
    EXPECT_FALSE(t.pc->open_file("sub/x", 2));
}

TEST(Files, ShortReadAndSeek) {
    TestPc t;
    t.dir.write("f.dat", {1, 2, 3, 4, 5});
    auto h = t.pc->open_file("F.DAT", 2);
    ASSERT_TRUE(h);
    uint8_t buf[8] = {};
    t.pc->seek_file(*h, 3);
    EXPECT_EQ(2, *t.pc->read_file(*h, buf, 8));
    EXPECT_EQ(4, buf[0]);
    EXPECT_EQ(5, buf[1]);
    EXPECT_TRUE(t.pc->close_file(*h));
    EXPECT_FALSE(t.pc->open_file("missing.dat", 2));
}

// An opened file is read and written from where its handle stands, each read and write moving
// it on; a read at or past the end gives what is left, nothing past it.
TEST(Files, AnOpenedFileIsReadAndWrittenAtItsPosition) {
    TestPc t;
    t.dir.write("f.dat", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const auto h = t.pc->open_file("f.dat", platform::ACCESS_READ_WRITE);
    ASSERT_TRUE(h);
    const auto read = [&](uint16_t count) {
        std::vector<uint8_t> got(count, 0xEE);
        got.resize(*t.pc->read_file(*h, got.data(), count));
        return got;
    };
    EXPECT_EQ(read(3), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(read(3), (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_TRUE(t.pc->seek_file(*h, 8));
    EXPECT_EQ(read(5), (std::vector<uint8_t>{8, 9}));
    EXPECT_EQ(read(5), std::vector<uint8_t>{});
    EXPECT_TRUE(t.pc->seek_file(*h, 100));
    EXPECT_EQ(read(1), std::vector<uint8_t>{});
    EXPECT_TRUE(t.pc->seek_file(*h, 2));
    const uint8_t ab[2] = {'a', 'b'};
    EXPECT_EQ(2, *t.pc->write_file(*h, ab, 2));
    EXPECT_EQ(read(1), std::vector<uint8_t>{4});
    EXPECT_TRUE(t.pc->close_file(*h));
    EXPECT_EQ(t.dir.read("f.dat"), (std::vector<uint8_t>{0, 1, 'a', 'b', 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(t.pc->read_file(*h, nullptr, 0));  // the handle is gone
}

// DOS names know no case: a name opens the folder's file whose name differs from it only in case,
// and only one of exactly its length; a folder of the name in another case is no file.
TEST(Files, ANameOpensItsFileInAnyCase) {
    TestPc t;
    t.dir.write("Mixed.Dat", {'m'});
    t.dir.write("mixed.datx", {'x'});
    fs::create_directory(t.dir.path() / "Sub.Dat");
    const struct {
        const char* name;
        char first;  // '-' where the open fails
        uint16_t error;
    } cases[] = {{"Mixed.Dat", 'm', 0},
                 {"MIXED.DAT", 'm', 0},
                 {"mixed.dat", 'm', 0},
                 {"MIXED.DATX", 'x', 0},
                 {"mixed.da", '-', platform::DOS_FILE_NOT_FOUND},
                 {"SUB.DAT", '-', platform::DOS_ACCESS_DENIED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = t.pc->open_file(c.name, platform::ACCESS_READ);
        uint8_t b = '-';
        if (h) {
            t.pc->read_file(*h, &b, 1);
            t.pc->close_file(*h);
        } else {
            EXPECT_EQ(c.error, t.pc->open_file_error());
        }
        EXPECT_EQ(c.first, static_cast<char>(b));
    }
}

// Each open reads the file as it is on the disk then: written over in place, replaced by
// another file, or gone.
TEST(Files, EachOpenReadsTheFileAsItIsNow) {
    TestPc t;
    const auto first_bytes = [&]() -> std::vector<uint8_t> {
        const auto h = t.pc->open_file("f.dat", platform::ACCESS_READ_WRITE);
        if (!h) return {};
        std::vector<uint8_t> got(4);
        got.resize(*t.pc->read_file(*h, got.data(), 4));
        t.pc->close_file(*h);
        return got;
    };
    t.dir.write("f.dat", {1, 2, 3, 4});
    EXPECT_EQ(first_bytes(), (std::vector<uint8_t>{1, 2, 3, 4}));
    t.dir.write("f.dat", {5, 6});  // the same file cut short and written again
    EXPECT_EQ(first_bytes(), (std::vector<uint8_t>{5, 6}));
    t.dir.write("g.dat", {7, 8, 9});
    fs::rename(t.dir.path() / "g.dat", t.dir.path() / "f.dat");
    EXPECT_EQ(first_bytes(), (std::vector<uint8_t>{7, 8, 9}));
    fs::remove(t.dir.path() / "f.dat");
    EXPECT_EQ(first_bytes(), std::vector<uint8_t>{});
    EXPECT_EQ(platform::DOS_FILE_NOT_FOUND, t.pc->open_file_error());
}

// A file opened again, unchanged since, is read from the bytes kept of it without the host's
// file: the same bytes as the file's, where its handle stands, and a write through the handle
// lands in the file, where every handle of it reads it. Any change on the disk shows at the next open, also one of the same size.
// Each case runs on a file just written (not kept yet) and on one written a while ago (kept).
TEST(Files, AFileOpenedAgainReadsAsTheFileDoesUntilItChanges) {
    const auto host_files = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "written a while ago" : "just written");
        TestPc t;
        struct statfs folder {};
        ASSERT_EQ(0, statfs(t.dir.path().c_str(), &folder));
        const bool keeps =
            settled && (folder.f_type == EXT4_SUPER_MAGIC || folder.f_type == TMPFS_MAGIC ||
                        folder.f_type == XFS_SUPER_MAGIC || folder.f_type == BTRFS_SUPER_MAGIC);
        const auto written = [&](const std::vector<uint8_t>& bytes) {
            t.dir.write("f.dat", bytes);
            if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        };
        // The bytes from position 1 on, through a handle opened with access; the handle stays
        // open when asked for.
        const auto bytes_from_1 = [&](uint8_t access, std::optional<uint16_t>* open = nullptr) {
            const auto h = t.pc->open_file("f.dat", access);
            if (!h) return std::vector<uint8_t>{};
            std::vector<uint8_t> got(8);
            t.pc->seek_file(*h, 1);
            got.resize(*t.pc->read_file(*h, got.data(), 8));
            if (open) *open = h;
            else t.pc->close_file(*h);
            return got;
        };
        written({1, 2, 3, 4});
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ_WRITE), (std::vector<uint8_t>{2, 3, 4}));
        const auto before = host_files();
        std::optional<uint16_t> h;
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ_WRITE, &h), (std::vector<uint8_t>{2, 3, 4}));
        EXPECT_EQ(keeps ? before : before + 1, host_files());
        const uint8_t ab[2] = {'a', 'b'};
        EXPECT_EQ(2, *t.pc->write_file(*h, ab, 2));  // at 4, past the end: the file grows
        EXPECT_TRUE(t.pc->close_file(*h));
        EXPECT_EQ(t.dir.read("f.dat"), (std::vector<uint8_t>{1, 2, 3, 4, 'a', 'b'}));
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ), (std::vector<uint8_t>{2, 3, 4, 'a', 'b'}));

        written({5, 6, 7, 8});  // written over in place, the same size
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ), (std::vector<uint8_t>{6, 7, 8}));
        h.reset();
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ, &h), (std::vector<uint8_t>{6, 7, 8}));
        EXPECT_EQ(0, *t.pc->write_file(*h, ab, 2));  // opened to be read only
        EXPECT_TRUE(t.pc->close_file(*h));
        written({13, 14, 15, 16});  // in place again, over the bytes now kept
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ), (std::vector<uint8_t>{14, 15, 16}));
        // Two handles of the file: what one writes, the other reads.
        std::optional<uint16_t> reading, writing;
        bytes_from_1(platform::ACCESS_READ, &reading);
        bytes_from_1(platform::ACCESS_READ_WRITE, &writing);
        t.pc->seek_file(*writing, 1);
        EXPECT_EQ(1, *t.pc->write_file(*writing, ab, 1));
        t.pc->seek_file(*reading, 0);
        std::vector<uint8_t> got(8);
        got.resize(*t.pc->read_file(*reading, got.data(), 8));
        EXPECT_EQ(got, (std::vector<uint8_t>{13, 'a', 15, 16}));
        EXPECT_TRUE(t.pc->close_file(*reading));
        EXPECT_TRUE(t.pc->close_file(*writing));
        t.dir.write("g.dat", {9, 10, 11, 12});
        fs::rename(t.dir.path() / "g.dat", t.dir.path() / "f.dat");
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ), (std::vector<uint8_t>{10, 11, 12}));
        fs::remove(t.dir.path() / "f.dat");
        EXPECT_EQ(bytes_from_1(platform::ACCESS_READ), std::vector<uint8_t>{});
        EXPECT_EQ(platform::DOS_FILE_NOT_FOUND, t.pc->open_file_error());
    }
}

// A name in another case than its file's opens the file the folder holds of it now, also where
// the folder's names were looked at a while after it last changed (and kept from then on): the
// file renamed, replaced by one of a third case, or gone.
TEST(Files, ANameInAnotherCaseOpensTheFolderAsItIsNow) {
    TestPc t;
    const auto first_byte = [&] {
        const auto h = t.pc->open_file("MIXED.DAT", platform::ACCESS_READ);
        uint8_t b = '-';
        if (h) {
            t.pc->read_file(*h, &b, 1);
            t.pc->close_file(*h);
        }
        return static_cast<char>(b);
    };
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
    t.dir.write("Mixed.Dat", {'m'});
    settle();
    EXPECT_EQ('m', first_byte());
    EXPECT_EQ('m', first_byte());
    fs::rename(t.dir.path() / "Mixed.Dat", t.dir.path() / "mIXED.dAT");
    EXPECT_EQ('m', first_byte());
    settle();
    EXPECT_EQ('m', first_byte());
    fs::remove(t.dir.path() / "mIXED.dAT");
    t.dir.write("MiXeD.dAt", {'n'});
    EXPECT_EQ('n', first_byte());
    settle();
    EXPECT_EQ('n', first_byte());
    fs::remove(t.dir.path() / "MiXeD.dAt");
    EXPECT_EQ('-', first_byte());
    EXPECT_EQ(platform::DOS_FILE_NOT_FOUND, t.pc->open_file_error());
}

// A file open cannot give says why, as DOS's error code.
TEST(Files, AFailedOpenSaysWhy) {
    TestPc t;
    fs::create_directory(t.dir.path() / "folder.dat");
    const struct {
        const char* name;
        uint16_t error;
    } cases[] = {{"missing.dat", platform::DOS_FILE_NOT_FOUND},
                 {"folder.dat", platform::DOS_ACCESS_DENIED},
                 {"sub/x.dat", platform::DOS_PATH_NOT_FOUND},
                 {"..", platform::DOS_PATH_NOT_FOUND}};
    for (const auto& c : cases) {
        EXPECT_FALSE(t.pc->open_file(c.name, platform::ACCESS_READ)) << c.name;
        EXPECT_EQ(c.error, t.pc->open_file_error()) << c.name;
    }
    t.dir.write("f.dat", {1});
    std::vector<uint16_t> handles;
    while (const auto h = t.pc->open_file("f.dat", platform::ACCESS_READ)) handles.push_back(*h);
    EXPECT_EQ(platform::DOS_TOO_MANY_OPEN_FILES, t.pc->open_file_error());
    EXPECT_FALSE(handles.empty());
}

// A link planted at the name the temporary file had before (dot, name, ".tmp", process id) is
// neither followed nor replaced: the file it points to stays as it was.
TEST(Files, APlantedLinkIsNeverWrittenThrough) {
    TestPc t;
    test_support::TempDir outside;
    outside.write("victim", OLD);
    const std::string planted = ".a.vts.tmp" + std::to_string(getpid());
    fs::create_symlink(outside.path() / "victim", t.dir.path() / planted);
    ASSERT_TRUE(save(*t.pc, "a.vts", NEW));
    EXPECT_EQ(OLD, outside.read("victim"));
    EXPECT_EQ(NEW, t.dir.read("a.vts"));
    EXPECT_TRUE(fs::is_symlink(t.dir.path() / planted));
    EXPECT_EQ((std::vector<std::string>{planted, "a.vts"}), file_names(t.dir.path()));
}

// What stands at the name decides whether it is replaced; a refused save leaves the folder as
// it was, and a replaced file keeps its permissions.
TEST(Files, OnlyAWritableFileOfTheSameSizeIsReplaced) {
    struct Case {
        const char* what;
        std::vector<uint8_t> old;  // a plain file, unless link or folder
        mode_t mode;
        bool link, folder;
        bool replaced;
    };
    const Case cases[] = {
        {"writable, same size", OLD, 0644, false, false, true},
        {"private, same size", OLD, 0600, false, false, true},
        {"group-readable, same size", OLD, 0640, false, false, true},
        {"read-only", OLD, 0444, false, false, false},
        {"another size (a name cut short)", std::vector<uint8_t>(OLD.size() + 1, 'o'), 0644, false,
         false, false},
        {"a link to an outside file", OLD, 0644, true, false, false},
        {"a folder", {}, 0755, false, true, false},
        {"nothing", {}, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPc t;
        test_support::TempDir outside;
        const fs::path target = t.dir.path() / "a.vts";
        if (c.folder) {
            fs::create_directory(target);
        } else if (c.link) {
            outside.write("victim", c.old);
            fs::create_symlink(outside.path() / "victim", target);
        } else if (c.mode != 0) {
            t.dir.write("a.vts", c.old);
            chmod(target.c_str(), c.mode);
        }
        const std::vector<std::string> before = file_names(t.dir.path());
        const mode_t mode_before = mode_of(target);
        EXPECT_EQ(c.replaced, save(*t.pc, "a.vts", NEW));
        EXPECT_EQ((std::vector<std::string>{"a.vts"}), file_names(t.dir.path()));
        if (c.replaced) {
            EXPECT_EQ(NEW, t.dir.read("a.vts"));
            if (c.mode != 0) {
                EXPECT_EQ(c.mode, mode_of(target));
            }
        } else {
            EXPECT_EQ(before, file_names(t.dir.path()));
            EXPECT_EQ(mode_before, mode_of(target));
            if (c.link) {
                EXPECT_EQ(c.old, outside.read("victim"));
            } else if (!c.folder) {
                EXPECT_EQ(c.old, t.dir.read("a.vts"));
            }
        }
    }
}

// Temporary files that runs ended while writing are removed at the next save, of any name (five
// runs killed saving five names leave nothing for good); those of running processes, links and
// other files are not.
TEST(Files, StaleTemporaryFilesAreRemovedAtTheNextSave) {
    TestPc t;
    const std::string ended = std::to_string(ended_process());
    const std::string running = std::to_string(getppid());
    const std::vector<std::string> stale = {
        ".a.vts.tmp" + ended + "-0123abcd", ".a.vts.tmp" + ended,
        ".b.vts.tmp" + ended + "-0123abcd", ".OTHER.VTS.tmp" + ended + "-00000001",
        ".shot.png.tmp" + ended + "-deadbeef"};
    const std::vector<std::string> kept = {".a.vts.tmp" + running + "-0123abcd",
                                           ".a.vts.tmp" + ended + "-notours", "a.vts.tmp" + ended,
                                           ".tmp" + ended, ".notes.tmp"};
    test_support::TempDir outside;
    outside.write("victim", OLD);
    const std::string link = ".c.vts.tmp" + ended + "-00000002";
    fs::create_symlink(outside.path() / "victim", t.dir.path() / link);
    for (const auto& name : stale) t.dir.write(name, OLD);
    for (const auto& name : kept) t.dir.write(name, OLD);
    // A refused save changes nothing, stale files included.
    t.dir.write("a.vts", {1});
    EXPECT_FALSE(save(*t.pc, "a.vts", NEW));
    for (const auto& name : stale) EXPECT_TRUE(t.dir.exists(name)) << name;
    fs::remove(t.dir.path() / "a.vts");
    ASSERT_TRUE(save(*t.pc, "a.vts", NEW));
    for (const auto& name : stale) EXPECT_FALSE(t.dir.exists(name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(t.dir.exists(name)) << name;
    EXPECT_TRUE(fs::is_symlink(t.dir.path() / link));
    EXPECT_EQ(OLD, outside.read("victim"));
}
