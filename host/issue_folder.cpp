/*
 * Settles which folder the issue's five data files are read from, and words the messages about
 * files that are unreadable or missing. find_issue_folder tries the candidates in order and
 * records them in looked_in, which issue_not_found later joins into one sentence. The checks rest
 * on issue_files_in, which keys a folder's files by lower-case name, so spellings that differ in
 * case meet as one file. Nothing is kept between calls.
 */
#include "host/issue_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

namespace host {

namespace {

// Serves both as the count holds_issue asks for and as the highest digit is_issue_file lets
// through, so the two stay in step.
constexpr int ISSUE_FILES = 5;  // kor001.dat .. kor005.dat

std::string lower(std::string s) {
    // tolower needs an unsigned char value; a plain char above 127 could arrive negative, which is
    // undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The issue's files in folder, by their lower-case names, as they are spelt there.
std::map<std::string, std::filesystem::path> issue_files_in(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::path> files;
    std::error_code ec;
    // With ec, a folder that is missing or cannot be opened gives an empty map here instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // KOR001.DAT and kor001.dat in one folder share a key, so the map's size counts distinct
        // issue files.
        if (is_issue_file(name) && entry.is_regular_file(ec)) files[lower(name)] = entry.path();
    }
    return files;
}

bool readable(const std::filesystem::path& file) { return ::access(file.c_str(), R_OK) == 0; }

// A folder holds the issue when it has all five files and they can be read.
bool holds_issue(const std::filesystem::path& folder) {
    const auto files = issue_files_in(folder);
    return files.size() == ISSUE_FILES &&
           std::all_of(files.begin(), files.end(),
                       [](const auto& f) { return readable(f.second); });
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
        // A named folder is taken without asking whether it holds the issue. It joins the list
        // unless it is the start folder itself, so that a message does not name one place twice.
        if (!std::filesystem::equivalent(issue.folder, start, ec))
            issue.looked_in.push_back(issue.folder);
        return issue;
    }
    if (holds_issue(start)) return issue;
    const std::filesystem::path programs = program.parent_path();
    for (const char* beside : {"../data", "../share/korvane"}) {
        // With the program in /opt/k/bin, ../data becomes /opt/k/data.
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
    // The length is tested before n[5] is read. kor003.dat passes, kor006.dat does not.
    return n.size() == 10 && n.starts_with("kor00") && n[5] >= '1' && n[5] <= '0' + ISSUE_FILES &&
           n.ends_with(".dat");
}

std::vector<std::string> unreadable_issue_files(const char* program_name,
                                                const std::filesystem::path& start,
                                                const IssueFolder& issue) {
    std::vector<std::string> lines;
    const auto in_issue =
        issue.folder.empty() ? decltype(issue_files_in(start)){} : issue_files_in(issue.folder);
    for (const auto& [name, path] : issue_files_in(start)) {
        if (::access(path.c_str(), R_OK) == 0) continue;
        std::string line = std::string(program_name) + ": " + path.string() + " cannot be read (" +
                           std::strerror(errno) + ")";
        // When the issue folder is the start folder, this finds the same unreadable file and adds
        // nothing.
        const auto other = in_issue.find(name);
        if (other != in_issue.end() && readable(other->second))
            line += "; the issue folder's " + other->second.string() + " is read instead";
        lines.push_back(line);
    }
    return lines;
}

std::string issue_not_found(const char* program_name, const IssueFolder& issue) {
    std::string line = std::string(program_name) +
                       ": the issue's files (kor001.dat .. kor005.dat) were looked for in ";
    for (size_t i = 0; i < issue.looked_in.size(); ++i) {
        // Three folders read "A, B and C"; a single one stands alone.
        if (i > 0) line += i + 1 == issue.looked_in.size() ? " and " : ", ";
        line += issue.looked_in[i].string();
    }
    return line + "; to name the folder that holds them, set MAGAZINE_ISSUE=DIR";
}

}  // namespace host
