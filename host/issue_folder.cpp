#include "host/issue_folder.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace host {

namespace {

constexpr int ISSUE_FILES = 5;  // kor001.dat .. kor005.dat

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool holds_issue(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.insert(lower(entry.path().filename().string()));
    for (int n = 1; n <= ISSUE_FILES; ++n)
        if (!names.count("kor00" + std::to_string(n) + ".dat")) return false;
    return true;
}

}  // namespace

std::filesystem::path start_folder() {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : here;
}

std::string start_folder_gone(const char* program_name) {
    return std::string(program_name) +
           ": the folder it was started in no longer exists (it was removed); start it in one "
           "that does";
}

IssueFolder find_issue_folder(const std::filesystem::path& start, const char* named,
                              const std::filesystem::path& program) {
    IssueFolder issue;
    issue.looked_in.push_back(start);
    if (named && *named) {
        std::error_code ec;
        issue.folder = std::filesystem::absolute(named, ec);
        if (ec) issue.folder = named;  // relative to a start folder that is gone: not found
        if (!std::filesystem::equivalent(issue.folder, start, ec))
            issue.looked_in.push_back(issue.folder);
        return issue;
    }
    if (holds_issue(start)) return issue;
    const std::filesystem::path programs = program.parent_path();
    for (const char* beside : {"../data", "../share/korvane"}) {
        const std::filesystem::path folder = (programs / beside).lexically_normal();
        issue.looked_in.push_back(folder);
        if (holds_issue(folder)) {
            issue.folder = folder;
            break;
        }
    }
    return issue;
}

std::filesystem::path running_program() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool is_issue_file(const std::string& name) {
    const std::string n = lower(name);
    return n.size() == 10 && n.starts_with("kor00") && n[5] >= '1' && n[5] <= '0' + ISSUE_FILES &&
           n.ends_with(".dat");
}

std::string issue_not_found(const char* program_name, const IssueFolder& issue) {
    std::string line = std::string(program_name) +
                       ": the issue's files (kor001.dat .. kor005.dat) were looked for in ";
    for (size_t i = 0; i < issue.looked_in.size(); ++i) {
        if (i > 0) line += i + 1 == issue.looked_in.size() ? " and " : ", ";
        line += issue.looked_in[i].string();
    }
    return line + "; to name the folder that holds them, set MAGAZINE_ISSUE=DIR";
}

}  // namespace host
