// What the programs write when the writing goes wrong: a stdout or stderr whose reader has gone
// never ends a run before its files are complete; a shot or sound file that cannot be written
// whole (a file-size limit, a full disk) ends the run with exit code 1 and one line that names
// it, and leaves nothing under its name; no shot replaces the script that runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "host/new_file.h"
#include "tests/support/test_pc.h"

namespace {

struct Ran {
    int code;
    std::string err;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs command with bash in dir, the headless magazine as "$M" and the demo issue, after the
// settings; the exit code the command leaves in code.txt (when it writes one) or its own.
Ran run(const std::filesystem::path& dir, const std::string& command) {
    const std::string cmd = "cd '" + dir.string() + "' && M='" + KORVANE_BUILD_DIR +
                            "/shell/magazine' MAGAZINE_HOST=headless MAGAZINE_ISSUE='" +
                            KORVANE_DATA_DIR + "' bash -c '" + command + "' 2>err.txt";
    const int status = std::system(cmd.c_str());
    Ran r{WEXITSTATUS(status), read_text(dir / "err.txt")};
    if (std::filesystem::exists(dir / "code.txt")) r.code = std::stoi(read_text(dir / "code.txt"));
    return r;
}

// The names in dir, hidden ones too, but not the test's own err.txt and code.txt.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != "err.txt" && name != "code.txt" && name != "script.txt") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expect_complete_wav(const std::filesystem::path& path) {
    const test_support::WavLayout w = test_support::read_wav_layout(path);
    EXPECT_TRUE(w.complete()) << w.file_size << " bytes, " << w.data_size << " of sound";
    EXPECT_GT(w.data_size, 0u);
}

}  // namespace

// `magazine | true`: the run's first line to stdout meets a pipe whose reader is gone. It goes
// on quietly and ends as its script says, with the sound file complete; so for stderr.
TEST(WrittenFiles, AStdoutOrStderrWhoseReaderHasGoneNeverEndsTheRun) {
    for (const char* redirect : {"", "2>&1 >/dev/null"}) {
        SCOPED_TRACE(redirect);
        test_support::TempDir dir;
        std::ofstream(dir.path() / "script.txt") << "frames 200\n";
        const Ran r = run(dir.path(), std::string("(MAGAZINE_MACHINE=gus=0 MAGAZINE_WAV=o.wav "
                                                  "MAGAZINE_SCRIPT=script.txt $M ") +
                                          redirect + "; echo $? >code.txt) | true");
        EXPECT_EQ(3, r.code) << r.err;  // the script's end, not SIGPIPE's 141
        expect_complete_wav(dir.path() / "o.wav");
    }
}

// The sound file and the shots under a file-size limit or on a full disk: exit code 1, one
// line naming the file, nothing under its name and no temporary file left.
TEST(WrittenFiles, AShotOrSoundFileCutShortEndsTheRunWithOneLineAndLeavesNothing) {
    struct Case {
        const char* what;
        const char* command;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {"sound file past a size limit",
         "ulimit -f 50; MAGAZINE_WAV=o.wav MAGAZINE_SCRIPT=script.txt $M", 1,
         "magazine: cannot write o.wav: File too large\n"},
        // Its header is written at once: the setting is refused before the run.
        {"sound file on a full disk", "MAGAZINE_WAV=/dev/full MAGAZINE_SCRIPT=script.txt $M", 2,
         "magazine: MAGAZINE_WAV: cannot write /dev/full: No space left on device\n"},
        {"a shot past a size limit", "ulimit -f 2; MAGAZINE_SCRIPT=script.txt $M", 1,
         "magazine: cannot write ./first.png: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        std::ofstream(dir.path() / "script.txt") << "frames 300\nshot first\nframes 300\n";
        const Ran r = run(dir.path(), c.command);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.said, r.err);
        for (const std::string& name : names_in(dir.path()))  // the last shots may be there
            EXPECT_TRUE(name == "exit.png" || name == "exit.txt") << name;
    }
}

// An older file of a shot's name stays as it was when the new shot cannot be written.
TEST(WrittenFiles, AShotThatFailsKeepsTheOlderFile) {
    test_support::TempDir dir;
    std::ofstream(dir.path() / "script.txt") << "frames 10\nshot first\n";
    std::ofstream(dir.path() / "first.png") << "older";
    const Ran r = run(dir.path(), "ulimit -f 2; MAGAZINE_SCRIPT=script.txt $M");
    EXPECT_EQ(1, r.code) << r.err;
    EXPECT_EQ("older", read_text(dir.path() / "first.png"));
    EXPECT_EQ(std::vector<std::string>{"first.png"}, names_in(dir.path()));
}

// `shot NAME` where NAME.txt is the script that runs: refused with one line, the script kept.
TEST(WrittenFiles, NoShotReplacesTheRunningScript) {
    test_support::TempDir dir;
    const std::string script = "frames 10\nshot intro\nframes 10\n";
    std::ofstream(dir.path() / "intro.txt") << script;
    const Ran r = run(dir.path(), "MAGAZINE_SCRIPT=intro.txt $M");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("magazine: cannot write ./intro.txt: it is the running script\n", r.err);
    EXPECT_EQ(script, read_text(dir.path() / "intro.txt"));
}

// The file mechanism itself, for every program that writes: a new file appears whole under its
// name and replaces a link there without following it; a recording on a device that fails
// (/dev/full) is never removed, only said.
TEST(WrittenFiles, AnOutputFileAppearsWholeAndFollowsNoLink) {
    test_support::TempDir dir;
    test_support::TempDir outside;
    std::ofstream(outside.path() / "victim") << "keep";
    std::filesystem::create_symlink(outside.path() / "victim", dir.path() / "new.bin");
    {
        host::OutputFile out(dir.path() / "new.bin");
        ASSERT_FALSE(out.failed()) << out.error();
        EXPECT_TRUE(out.write("abc", 3));
        EXPECT_EQ(2u, names_in(dir.path()).size());  // the link, and the file being written
        EXPECT_TRUE(out.commit()) << out.error();
    }
    EXPECT_EQ("abc", read_text(dir.path() / "new.bin"));
    EXPECT_EQ("keep", read_text(outside.path() / "victim"));
    EXPECT_EQ(std::vector<std::string>{"new.bin"}, names_in(dir.path()));
    {
        host::OutputFile dropped(dir.path() / "dropped.bin");
        dropped.write("x", 1);
    }  // never committed: gone
    EXPECT_EQ(std::vector<std::string>{"new.bin"}, names_in(dir.path()));

    host::OutputFile full("/dev/full", host::OutputFile::at_once);
    EXPECT_FALSE(full.write("x", 1));
    EXPECT_FALSE(full.commit());
    EXPECT_EQ("cannot write /dev/full: No space left on device", full.error());
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A pipe (or a device) under the name is written into: never replaced by a file, which would
// take the name from it (songrender OUT /dev/null as root would put a file in place of
// /dev/null).
TEST(WrittenFiles, APipeUnderTheNameIsWrittenIntoNotReplaced) {
    test_support::TempDir dir;
    const std::filesystem::path fifo = dir.path() / "pipe";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        host::OutputFile out(fifo);
        ASSERT_FALSE(out.failed()) << out.error();
        EXPECT_TRUE(out.write("abc", 3));
        EXPECT_TRUE(out.commit()) << out.error();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    char got[4] = {};
    EXPECT_EQ(3, ::read(reader, got, sizeof got));
    EXPECT_STREQ("abc", got);
    ::close(reader);
    EXPECT_EQ(std::vector<std::string>{"pipe"}, names_in(dir.path()));
}
