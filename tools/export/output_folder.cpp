/*
 * Collects an export in a hidden scratch folder beside the target and renames it into place at the
 * end. Each file goes through place_for, is written, and is then recorded by add, which also
 * checks for a stop signal. Until commit succeeds, the destructor deletes the scratch folder.
 */
#include "tools/export/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/new_file.h"
#include "host/stop_signals.h"
#include "tools/export/issue_files.h"

namespace issue_export {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
    throw ExportError(path.string() + ": " + what);
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& target) : target_(fs::absolute(target)) {
    std::error_code ec;
    // symlink_status does not follow links, so a link at the target is refused even if it is
    // dangling or leads to an empty folder.
    if (fs::exists(fs::symlink_status(target_, ec)) &&
        (!fs::is_directory(fs::symlink_status(target_, ec)) || !fs::is_empty(target_, ec)))
        fail(target, "is there already; name a new or an empty folder");
    // For /a/book this gives /a/.book-XXXXXX. Sharing the parent folder lets commit use a plain
    // rename.
    std::string pattern =
        (target_.parent_path() / ("." + target_.filename().string() + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        fail(target, std::string("cannot be made (") + std::strerror(errno) + ")");
    scratch_ = pattern;
}

OutputFolder::~OutputFolder() {
    std::error_code ec;
    if (!committed_) fs::remove_all(scratch_, ec);
}

fs::path OutputFolder::place_for(const std::string& name) {
    const fs::path path = scratch_ / name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) fail(target_ / name, ec.message());
    return path;
}

void stop_on_signal() {
    if (const int signal = host::stop_signal()) throw Stopped{signal};
}

void OutputFolder::add(const std::string& name) {
    names_.push_back(name);
    stop_on_signal();
}

void OutputFolder::write(const std::string& name, std::string_view bytes) {
    host::OutputFile file(place_for(name));
    if (!file.write(bytes.data(), bytes.size()) || !file.commit())
        throw ExportError(host::cannot_write(shown(name), file.why()));
    add(name);
}

void OutputFolder::write_png(const std::string& name, const host::Image& image) {
    host::OutputFile file(place_for(name));
    if (!host::write_png(file, image) || !file.commit())
        throw ExportError(host::cannot_write(shown(name), file.why()));
    add(name);
}

void OutputFolder::commit() {
    std::error_code ec;
    // The error is ignored here: if the folder has been filled meanwhile, the rename fails and
    // reports it.
    fs::remove(target_, ec);  // an empty folder of that name
    fs::rename(scratch_, target_, ec);
    if (ec) fail(target_, ec.message());
    ::chmod(target_.c_str(), 0755);  // mkdtemp made it for its owner alone
    // Set only after the rename, so a failed commit still gets cleaned up.
    committed_ = true;
}

}  // namespace issue_export
