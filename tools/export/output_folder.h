// The folder an export is written to: made under a name of its own beside the one asked for,
// and given that name only once every file is written whole, so that a failed export leaves no
// half-written folder behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen.h"

namespace issue_export {

// A stop signal (host/stop_signals.h) arrived: the export ends, and what it wrote goes.
struct Stopped {
    int signal;
};
// Throws Stopped when a stop signal has arrived.
void stop_on_signal();

class OutputFolder {
public:
    // target must not exist, or be an empty folder. Throws ExportError.
    explicit OutputFolder(const std::filesystem::path& target);
    // Removes everything written unless commit() has put it in place.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // name is a path relative to the folder ("html/index.html"); its folders are made.
    void write(const std::string& name, std::string_view bytes);
    void write_png(const std::string& name, const host::Image& image);
    // Where a writer of its own (an audio encoder) writes name; add(name) once it has. Every
    // file written ends the export when a stop signal has arrived (stop_on_signal).
    std::filesystem::path place_for(const std::string& name);
    void add(const std::string& name);

    // How the file of that name is named in messages: under the target folder's name.
    std::string shown(const std::string& name) const { return (target_ / name).string(); }
    // The names written so far, in the order they were written.
    const std::vector<std::string>& names() const { return names_; }
    const std::filesystem::path& path() const { return scratch_; }
    // Puts the folder in place under the target's name. Throws ExportError.
    void commit();

private:
    std::filesystem::path target_, scratch_;
    std::vector<std::string> names_;
    bool committed_ = false;
};

}  // namespace issue_export
