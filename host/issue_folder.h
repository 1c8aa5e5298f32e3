// Where the programs find the issue's data files (kor001.dat .. kor005.dat) that the folder they
// start in does not hold: the folder MAGAZINE_ISSUE names, else the issue the program was built
// with (data/ beside its build folder's program folders) or installed with (share/korvane/
// beside its bin/), found from where the program itself lies, so that a moved tree still works.
// The PC's current directory stays the start folder and reads through to this one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The folder the program was started in, the current one; empty when it no longer exists
// (removed while the shell stood in it).
std::filesystem::path start_folder();

// The line for stderr when the start folder is gone and the program would write into it.
std::string start_folder_gone(const char* program_name);

struct IssueFolder {
    std::filesystem::path folder;                  // empty when no folder holds the issue
    std::vector<std::filesystem::path> looked_in;  // the start folder first
};

// named is MAGAZINE_ISSUE (nullptr or empty when unset); program the running program's path.
IssueFolder find_issue_folder(const std::filesystem::path& start, const char* named,
                              const std::filesystem::path& program);

// The path of the running program, with its links resolved.
std::filesystem::path running_program();

// Whether a DOS name is one of the issue's files (DOS names know no case).
bool is_issue_file(const std::string& name);

// A line for stderr for each of the issue's files that the start folder holds and the program
// may not read (the PC reads the issue folder's file of the name instead, where there is one).
std::vector<std::string> unreadable_issue_files(const char* program_name,
                                                const std::filesystem::path& start,
                                                const IssueFolder& issue);

// The line for stderr after a program looked for a file of the issue and found it nowhere.
std::string issue_not_found(const char* program_name, const IssueFolder& issue);

}  // namespace host
