// A damaged or foreign data file: one line naming the file and what is wrong, exit 1, and no
// folder made (nor any half of one).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>

#include "music/song_file.h"
#include "reader/article_directory.h"
#include "tests/export/export_fixture.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;

// One way to spoil the issue. The text in what also becomes the test's name, so it must stay
// unique once spaces and punctuation have turned into underscores.
struct Damage {
    const char* what;
    const char* file;
    std::function<void(std::vector<uint8_t>&)> change;  // null: the file is taken away
    const char* said;                                   // in the message, after "FILE: "
};

// Overwrites in place, so the file keeps its length and a size check does not fire first. The
// range from at to the end of bytes must lie within f.
void put_bytes(std::vector<uint8_t>& f, size_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
}

// The messages count articles and songs from 1, so article 7 in the notes below is article 8 in
// the text. The size 983041 is 16 large pictures of 61440 bytes plus one byte. A text that stops
// early, such as one ending in "needs", leaves the rest of the message open.
const Damage DAMAGES[] = {
    {"a missing file", "kor003.dat", nullptr, "not found"},
    {"a short article file", "kor001.dat", [](auto& f) { f.pop_back(); },
     "177348 bytes, where the article file has 177349"},
    {"a plane that unpacks short", "kor001.dat",
     // article 7's character plane made of literal zeros: 14953 bytes of it
     [](auto& f) { put_bytes(f, 0, std::vector<uint8_t>(14953, 0)); },
     "article 8's character plane (14953 packed bytes from byte 0) unpacks to 14953 of 64000"},
    {"a cell that is neither glyph nor picture", "kor001.dat",
     // the first run of article 7's character plane (10 spaces) made a run of F0h
     [](auto& f) { put_bytes(f, 1, {0xF0}); },
     "article 8, page 1, row 1, column 1: code 240 is neither a glyph nor a picture"},
    {"a picture file of part of a record", "kor002.dat", [](auto& f) { f.push_back(0); },
     "983041 bytes, not a whole number of large pictures of 61440 bytes"},
    {"fewer pictures than the articles show", "kor003.dat", [](auto& f) { f.resize(23040); },
     "holds 1 picture, but article"},
    {"a song without its signature", "kor004.dat",
     [](auto& f) {
         // Four bytes replace four, so only the signature is wrong and the songs after it keep
         // their offsets.
         put_bytes(f, music::SONG_OFFSETS[2] + music::SIGNATURE_AT, {'M', '.', 'K', '.'});
     },
     "song 3 (F3, byte 379260) is not an 8-channel module (no 8CHN signature)"},
    {"a song longer than its place", "kor004.dat",
     [](auto& f) {
         // In a module 20 bytes of title and 22 of the first sample's name come before that
         // sample's length, a big-endian count of 16-bit words. FFFFh claims 131070 bytes, which
         // carries song 2 past the start of song 3 at byte 379260.
         put_bytes(f, music::SONG_OFFSETS[1] + 20 + 22, {0xFF, 0xFF});
     },
     "song 2 (F2, byte 182368) needs"},
    {"a short last song", "kor004.dat", [](auto& f) { f.resize(music::SONG_OFFSETS[6] + 2000); },
     "song 7 (F7, byte 1698668) needs"},
    {"a foreign screen file", "kor005.dat", [](auto& f) { f.resize(1000); },
     "1000 bytes, where the screen file has 372736"},
};

class BadInput : public testing::TestWithParam<Damage> {};

TEST_P(BadInput, IsNamedWithWhatIsWrongAndNoFolderIsMade) {
    const Damage& d = GetParam();
    test_support::TempDir issue, work;
    // The damage is done to a copy in a temporary folder, so the issue's own files stay whole for
    // the other tests.
    for (const auto& e : fs::directory_iterator(KORVANE_DATA_DIR))
        if (e.path().extension() == ".dat") fs::copy(e.path(), issue.path());
    if (d.change) {
        std::vector<uint8_t> bytes = issue.read(d.file);
        d.change(bytes);
        issue.write(d.file, bytes);
    } else {
        fs::remove(issue.path() / d.file);
    }
    const export_test::Ran r = export_test::run_export(work.path(), issue.path(), "--out edition");
    EXPECT_EQ(1, r.code) << d.what;
    // Position 0 makes the text a required beginning: program name, file, then the complaint. What
    // follows is not compared.
    EXPECT_EQ(0u, r.err.find(std::string("issue_export: ") + d.file + ": " + d.said))
        << d.what << ": " << r.err;
    EXPECT_TRUE(fs::is_empty(work.path())) << d.what << ": something was left behind";
}

INSTANTIATE_TEST_SUITE_P(DataFiles, BadInput, testing::ValuesIn(DAMAGES),
                         [](const testing::TestParamInfo<Damage>& info) {
                             // GoogleTest wants plain identifiers here, so "a missing file"
                             // becomes a_missing_file. The cast keeps isalnum defined for
                             // characters with a negative char value.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(ExportFolder, IsNeverOneThatHoldsFilesNorBelowAFile) {
    test_support::TempDir work;
    fs::create_directory(work.path() / "edition");
    work.write("edition/keep.txt", {'k'});
    work.write("plain", {'p'});
    // In turn a folder with something in it, a plain file, and a path whose parent is a plain
    // file.
    for (const char* out : {"edition", "plain", "plain/edition"}) {
        const export_test::Ran r =
            export_test::run_export(work.path(), KORVANE_DATA_DIR, std::string("--out ") + out);
        EXPECT_EQ(1, r.code) << out;
        EXPECT_NE(std::string::npos, r.err.find(out)) << r.err;
    }
    EXPECT_EQ(std::vector<uint8_t>{'k'}, work.read("edition/keep.txt"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(work.path())) ++entries;
    EXPECT_EQ(2u, entries);  // nothing but what was there
}

TEST(ExportFolder, AWriteCutShortNamesTheFileAndLeavesNothing) {
    // A file-size limit of 4 MB: the pages and pictures fit, the first song does not.
    test_support::TempDir work;
    // A write past the limit raises SIGXFSZ, which by default ends the process. The message
    // expected below is the system's text for EFBIG, so the exporter has to outlive the signal and
    // handle the failed write itself.
    const export_test::Ran r =
        export_test::run_export(work.path(), KORVANE_DATA_DIR, "--out edition", "ulimit -f 4096;");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("issue_export: cannot write " +
                  (work.path() / "edition/html/songs/f1.flac").string() + ": File too large\n",
              r.err);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST(ExportFolder, AStopSignalEndsTheExportAndLeavesNothing) {
    // SIGTERM half a second in, while the pages or the songs are written.
    test_support::TempDir work;
    // The exporter runs in the background so that $! is its own process and the signal reaches it
    // directly. Its error output goes beside the work folder, not into it, since that folder must
    // end up empty; the folder's name in the file name keeps parallel runs apart.
    const std::string cmd =
        "cd '" + work.path().string() + "' && (MAGAZINE_ISSUE='" + KORVANE_DATA_DIR + "' '" +
        KORVANE_BUILD_DIR + "/tools/issue_export' --out edition 2>../err-" +
        work.path().filename().string() + " & sleep 0.5; kill -TERM $!; wait $!)";
    // std::system returns a wait status, not an exit code. The shell hands on what wait reports,
    // 143 for SIGTERM (128 + 15).
    const int status = std::system(cmd.c_str());
    const fs::path err = work.path().parent_path() / ("err-" + work.path().filename().string());
    const std::string said = export_test::slurp(err);
    fs::remove(err);
    EXPECT_EQ(128 + SIGTERM, WEXITSTATUS(status)) << said;
    EXPECT_EQ("issue_export: stopped by signal 15; nothing written is left\n", said);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST(ExportCommandLine, TakesOneOfOutAndVerify) {
    test_support::TempDir work;
    // No option, both options, a surplus argument and an option without its value are usage errors
    // with exit code 2. Verifying a folder that does not exist, below, is a failed run with exit
    // code 1.
    for (const char* args : {"", "--out a --verify b", "--out a extra", "--out"})
        EXPECT_EQ(2, export_test::run_export(work.path(), KORVANE_DATA_DIR, args).code) << args;
    const export_test::Ran r =
        export_test::run_export(work.path(), KORVANE_DATA_DIR, "--verify nothing");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("nothing/manifest.json")) << r.err;
}

}  // namespace
