// The export of the demo issue that the tests of this folder look at: made once per test run
// by the CTest fixture export.demo_issue (tests/CMakeLists.txt) into the build folder; and the
// exporter run as a user runs it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace export_test {

inline std::filesystem::path demo_export() {
    return std::filesystem::path(KORVANE_BUILD_DIR) / "export-demo";
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Ran {
    int code;
    std::string out, err;
};

// Runs issue_export with args in dir (the issue is the one in issue_dir), after the shell
// commands of before.
inline Ran run_export(const std::filesystem::path& dir, const std::filesystem::path& issue_dir,
                      const std::string& args, const std::string& before = "") {
    const std::string cmd = "cd '" + dir.string() + "' && " + before + " MAGAZINE_ISSUE='" +
                            issue_dir.string() + "' '" + KORVANE_BUILD_DIR +
                            "/tools/issue_export' " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    Ran r{WEXITSTATUS(status), slurp(dir / "out.txt"), slurp(dir / "err.txt")};
    std::filesystem::remove(dir / "out.txt");
    std::filesystem::remove(dir / "err.txt");
    return r;
}

// A command's exit status (its output to the file log).
inline int run_status(const std::string& cmd, const std::filesystem::path& log) {
    const int status = std::system((cmd + " >'" + log.string() + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace export_test
