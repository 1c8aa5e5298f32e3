// The vote file when its directory is read-only, when the disk is full or a file-size limit
// stops the write, when the file of the name is read-only or no vote sheet, and when the run is
// killed while the file is being written: the run goes on, and an older file stays whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstring>
#include <filesystem>
#include <functional>

#include "host/headless/headless_host.h"
#include "shell/magazine.h"
#include "tests/faults/fault_run.h"
#include "tests/support/file_size_limit.h"
#include "voting/vote_form.h"

namespace {

using faults::Issue;
using faults::Outcome;
using test_support::FileSizeLimit;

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

// The vote script with another file name typed: "test.sh" then Home, which leaves a 0 in the
// field's last cell and so cuts the name short before its ".vts".
std::string vote_as(const std::string& typed_name) {
    std::string script = faults::VOTE;
    const std::string typed = "type myvote\n";
    script.replace(script.find(typed), typed.size(), typed_name);
    return script;
}
const std::string CUT_SHORT = vote_as("type test.sh\nkey home\n");
const std::vector<uint8_t> SHELL_SCRIPT = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};

mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs body in a child process that leaves no core file; the child's id and wait status.
struct Child {
    pid_t pid;
    int status;
};
Child in_child(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {child, status};
}

// The directory read-only while it lives: a read-only bind mount over it when running as root
// (root writes past the permission bits), else the permission bits.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::filesystem::path& dir) : dir_(dir) {
        if (geteuid() != 0) {
            std::filesystem::permissions(dir,
                                         std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
            ok_ = true;
            return;
        }
        mounted_ = mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        ok_ = mounted_ &&
              mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyDirectory() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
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

// The script with the menu's Esc later: after the two seconds in which a save that failed is
// said (tests/voting), the menu is back in time for it.
std::string waiting_longer(std::string script) {
    const std::string after_save = "frames 150\nkey esc";
    return script.replace(script.find(after_save), after_save.size(), "frames 300\nkey esc");
}

// A read-only directory, a full disk, a read-only vote file and a file of the name that is no
// vote sheet: nothing is written, the run goes back to the menu and ends as always, and the
// older file is as it was, with nothing left beside it.
TEST(VoteFile, AFailedWriteKeepsTheOlderFileAndTheRunGoesOn) {
    const std::string vote = waiting_longer(faults::VOTE), cut_short = waiting_longer(CUT_SHORT);
    uint64_t frames_of_a_good_run, frames_of_a_cut_short_run;
    {
        Issue issue;
        frames_of_a_good_run = faults::run_issue(issue.dir.path(), vote).frames;
        frames_of_a_cut_short_run = faults::run_issue(issue.dir.path(), cut_short).frames;
    }
    struct Row {
        const char* what;
        const char* file;
        const std::vector<uint8_t>& older;
    };
    for (const Row& row : {Row{"read-only directory", VOTE_FILE, OLDER_VOTE},
                           Row{"full disk", VOTE_FILE, OLDER_VOTE},
                           Row{"read-only vote file", VOTE_FILE, OLDER_VOTE},
                           Row{"a link at the name", VOTE_FILE, OLDER_VOTE},
                           Row{"a name cut short", "test.sh", SHELL_SCRIPT}}) {
        SCOPED_TRACE(row.what);
        const std::string what = row.what;
        Issue issue;
        test_support::TempDir outside;
        const std::filesystem::path file = issue.dir.path() / row.file;
        if (what == "a link at the name") {
            outside.write(row.file, row.older);
            std::filesystem::create_symlink(outside.path() / row.file, file);
        } else {
            issue.dir.write(row.file, row.older);
        }
        if (what == "read-only vote file") chmod(file.c_str(), 0444);
        const mode_t mode = mode_of(file);
        const std::vector<std::string> before = file_names(issue.dir.path());
        Outcome out;
        if (what == "read-only directory") {
            ReadOnlyDirectory read_only(issue.dir.path());
            if (!read_only.ok()) GTEST_SKIP() << "no read-only mount here";
            out = faults::run_issue(issue.dir.path(), vote);
        } else if (what == "full disk") {
            FileSizeLimit full(4096, false);
            out = faults::run_issue(issue.dir.path(), vote);
        } else {
            out =
                faults::run_issue(issue.dir.path(), what == "a name cut short" ? cut_short : vote);
        }
        EXPECT_EQ(0, out.exit_code);
        EXPECT_EQ(what == "a name cut short" ? frames_of_a_cut_short_run : frames_of_a_good_run,
                  out.frames);
        EXPECT_EQ(row.older, issue.dir.read(row.file));
        EXPECT_EQ(mode, mode_of(file));
        EXPECT_EQ(before, file_names(issue.dir.path()));
    }
}

// Links planted at the names the temporary file had before (a dot, the name, ".tmp" and the
// process id) are not followed: the files they point to stay as they were.
TEST(VoteFile, APlantedLinkIsNotFollowed) {
    Issue issue;
    test_support::TempDir outside;
    outside.write("victim", OLDER_VOTE);
    for (const char* name : {".myvote.vts.tmp", ".MYVOTE.vts.tmp"})
        std::filesystem::create_symlink(outside.path() / "victim",
                                        issue.dir.path() / (name + std::to_string(getpid())));
    EXPECT_EQ(0, faults::run_issue(issue.dir.path(), faults::VOTE).exit_code);
    EXPECT_EQ(OLDER_VOTE, outside.read("victim"));
    EXPECT_EQ(voting::VOTE_FILE_BYTES, issue.dir.read("myvote.vts").size());
}

// A file-size limit as a shell's "ulimit -f" sets it, which ends a process at the write that
// passes it unless the signal is ignored: the save fails like any other and the run goes on.
TEST(VoteFile, AFileSizeLimitFailsTheSaveWithoutEndingTheRun) {
    Issue issue;
    issue.dir.write(VOTE_FILE, OLDER_VOTE);
    const std::vector<std::string> before = file_names(issue.dir.path());
    const int status =
        in_child([&] {
            FileSizeLimit limit(4000, true);
            return faults::run_issue(issue.dir.path(), waiting_longer(faults::VOTE)).exit_code;
        }).status;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(OLDER_VOTE, issue.dir.read(VOTE_FILE));
    EXPECT_EQ(before, file_names(issue.dir.path()));
}

// The headless host of a run that a file-size limit ends at the write that passes it: the
// signal's default action is back once the PC is built.
class KilledByTheLimit : public host::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    void start(platform::Pc& pc) override {
        signal(SIGXFSZ, SIG_DFL);
        HeadlessHost::start(pc);
    }
};

// The run killed in the middle of writing the vote file (the process dies at the write that
// passes a file size limit): the older file is whole, and the cut-off temporary file left
// beside it is removed by the next save of the name.
TEST(VoteFile, KilledDuringTheWriteTheOlderFileSurvivesWhole) {
    Issue issue;
    issue.dir.write(VOTE_FILE, OLDER_VOTE);
    const std::vector<std::string> before = file_names(issue.dir.path());
    const auto [child, status] = in_child([&] {
        FileSizeLimit dies(4000, true);
        KilledByTheLimit h(host::parse_script(faults::VOTE), issue.dir.path(), "");
        test_support::run_with_host(&shell::run_magazine, h, issue.dir.path(), {},
                                    {"ULTRASND=240,3,3,5,5"});
        return 0;  // not reached when the write kills the run
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was not cut off";
    EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
    EXPECT_EQ(OLDER_VOTE, issue.dir.read(VOTE_FILE));
    const std::vector<std::string> left = file_names(issue.dir.path());
    ASSERT_EQ(before.size() + 1, left.size());
    EXPECT_NE(left.end(), std::find_if(left.begin(), left.end(), [&](const std::string& name) {
                  return name.rfind(".MYVOTE.vts.tmp" + std::to_string(child) + "-", 0) == 0;
              }));
    EXPECT_EQ(0, faults::run_issue(issue.dir.path(), faults::VOTE).exit_code);
    EXPECT_EQ(before, file_names(issue.dir.path()));
    EXPECT_EQ(voting::VOTE_FILE_BYTES, issue.dir.read(VOTE_FILE).size());
}

}  // namespace
