// The vote file when its directory is read-only, when the disk is full, and when the run is
// killed while the file is being written: the run goes on, and an older vote file stays whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/faults/fault_run.h"
#include "voting/vote_form.h"

namespace {

using faults::Issue;
using faults::Outcome;

constexpr const char* VOTE_FILE = "MYVOTE.vts";

// A vote file of an earlier run that must survive.
const std::vector<uint8_t> OLDER_VOTE(voting::VOTE_FILE_BYTES, 'O');

std::vector<std::string> file_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("exit.", 0) != 0) names.push_back(name);  // the host's last shot
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Writes to files past limit bytes fail (as on a full disk) while it lives; a write that
// reaches past the limit kills the process when kill is set.
class FileSizeLimit {
public:
    FileSizeLimit(rlim_t limit, bool kill) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        saved_signal_ = signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
        rlimit r = saved_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_signal_);
    }

private:
    rlimit saved_{};
    sighandler_t saved_signal_;
};

// The directory read-only while it lives: a read-only bind mount over it when running as root
// (root writes past the permission bits), else the permission bits.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::filesystem::path& dir) : dir_(dir) {
        if (geteuid() != 0) {
            std::filesystem::permissions(dir, std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_write |
                                                  std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
            ok_ = true;
            return;
        }
        mounted_ = mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        ok_ = mounted_ && mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyDirectory() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    bool ok_ = false;
};

// The run that writes the vote file, on the undamaged issue.
TEST(VoteFile, IsWrittenWholeWhenNothingGoesWrong) {
    Issue issue;
    issue.dir.write(VOTE_FILE, OLDER_VOTE);
    const Outcome out = faults::run_issue(issue.dir.path(), faults::VOTE);
    EXPECT_EQ(0, out.exit_code);
    const std::vector<uint8_t> written = issue.dir.read(VOTE_FILE);
    ASSERT_EQ(voting::VOTE_FILE_BYTES, written.size());
    EXPECT_EQ(std::string("handle  \0\0\0\0\0\0\0\0group   \0\0\0\0\0\0\0\0", 32),
              std::string(written.begin(), written.begin() + voting::SENDER_HEADER_BYTES));
}

// A read-only directory and a full disk: the write fails unnoticed, the run goes back to the
// menu and ends as always, and the older file is as it was, with nothing left beside it.
TEST(VoteFile, AFailedWriteKeepsTheOlderFileAndTheRunGoesOn) {
    uint64_t frames_of_a_good_run;
    {
        Issue issue;
        frames_of_a_good_run = faults::run_issue(issue.dir.path(), faults::VOTE).frames;
    }
    for (const char* row : {"read-only directory", "full disk"}) {
        SCOPED_TRACE(row);
        Issue issue;
        issue.dir.write(VOTE_FILE, OLDER_VOTE);
        const std::vector<std::string> before = file_names(issue.dir.path());
        Outcome out;
        if (std::string(row) == "read-only directory") {
            ReadOnlyDirectory read_only(issue.dir.path());
            if (!read_only.ok()) GTEST_SKIP() << "no read-only mount here";
            out = faults::run_issue(issue.dir.path(), faults::VOTE);
        } else {
            FileSizeLimit full(4096, false);
            out = faults::run_issue(issue.dir.path(), faults::VOTE);
        }
        EXPECT_EQ(0, out.exit_code);
        EXPECT_EQ(frames_of_a_good_run, out.frames);
        EXPECT_EQ(OLDER_VOTE, issue.dir.read(VOTE_FILE));
        EXPECT_EQ(before, file_names(issue.dir.path()));
    }
}

// The run killed in the middle of writing the vote file (the process dies at the write that
// passes a file size limit): the older file is whole.
TEST(VoteFile, KilledDuringTheWriteTheOlderFileSurvivesWhole) {
    Issue issue;
    issue.dir.write(VOTE_FILE, OLDER_VOTE);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        FileSizeLimit dies(4000, true);
        faults::run_issue(issue.dir.path(), faults::VOTE);
        _exit(0);  // not reached when the write kills the run
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was not cut off";
    EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
    EXPECT_EQ(OLDER_VOTE, issue.dir.read(VOTE_FILE));
}

}  // namespace
