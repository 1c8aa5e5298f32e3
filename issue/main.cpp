// issue_builder: makes the demo issue's data files from its sources.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "issue/build_error.h"
#include "issue/issue_files.h"
#include "issue/watch.h"
#include "version.h"

namespace {

constexpr char USAGE[] =
    "usage: issue_builder --articles DIR --screens DIR [--pictures DIR] [--songs DIR] --out DIR\n"
    "                     [--preview DIR] [--icons DIR] [--stamp FILE] [--watch]\n";

void help() {
    std::printf(
        "%s"
        "Makes an issue's data files kor001.dat .. kor005.dat from its sources (issue/FORMAT.md\n"
        "tells how to write them). --articles, --screens and --out are needed; the demo issue's\n"
        "sources are the folders issue/articles, issue/screens of the source tree.\n"
        "  --articles DIR  the articles, NN-slug.txt (NN 00..16, not 09)\n"
        "  --screens DIR   the end screen, end.txt\n"
        "  --pictures DIR  small-N.png and large-N.png (N 0..15), else painted pictures\n"
        "  --songs DIR     fN.mod (N 1..7), standard 4-channel modules, else the composed songs\n"
        "  --out DIR       where the data files are written (made when missing)\n"
        "  --preview DIR   PNG files of every page, picture, the menu and the bar\n"
        "  --icons DIR     the program's icon in the folders of an icon theme\n"
        "  --stamp FILE    a file written when the build has succeeded\n"
        "  --watch         after the build, build again within a second of every change to the\n"
        "                  source folders, until Ctrl+C; a build that fails says where and\n"
        "                  leaves the files of the last good one in place\n"
        "  --help          this text;  --version  the version\n"
        "An article is laid out row by row as the reader shows it, or written as paragraphs\n"
        "after a line \"@text\": the builder wraps them to the 80 columns around the pictures,\n"
        "hyphenates English words and breaks the pages itself.\n"
        "For example, a look at the demo issue's pages from the source tree:\n"
        "  issue_builder --articles issue/articles --screens issue/screens --out /tmp/issue \\\n"
        "      --preview /tmp/look\n",
        USAGE);
}

// The folder a step writes to, made when missing; a BuildError that says why it cannot be.
void make_folder(const char* option, const std::filesystem::path& folder) {
    // The error code form keeps std::filesystem from throwing, so the message can name the option
    // that the folder came from.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Tests the result as well as the error code, as the path may exist without being a folder; ec
    // is then possibly empty and the message gives the reason itself.
    if (ec || !std::filesystem::is_directory(folder))
        throw issue::BuildError(std::string(option) + " " + folder.string() + ": cannot be made (" +
                                (ec ? ec.message() : "a file of that name is in the way") + ")");
}

// Where a build's files go.
struct Outputs {
    // An empty path means that the option was not given, and build skips that step. Only out must
    // be set, which main checks.
    std::filesystem::path out, preview, stamp, icons;
};

// Builds the issue and writes its files; false, with the error said, when that fails: the files
// of an earlier build then stay as they were.
bool build(const issue::IssueSources& sources, const Outputs& to, issue::PreviewCache& previewed) {
    // The issue is complete in memory before the first folder is made, so an error in the sources
    // cannot leave a half-written issue. BuildError and filesystem_error end here as a message and
    // false, which is what lets the watch loop go on after a bad edit.
    try {
        // A steady clock does not jump when the system time is set, so the difference is never
        // negative.
        const auto start = std::chrono::steady_clock::now();
        const issue::BuiltIssue built = issue::build_issue(sources);
        make_folder("--out", to.out);
        issue::write_issue(built, to.out);
        for (const std::string& w : built.warnings)
            std::fprintf(stderr, "issue_builder: note: %s\n", w.c_str());
        if (!to.preview.empty()) {
            make_folder("--preview", to.preview);
            issue::write_preview(built, to.preview, previewed);
        }
        if (!to.icons.empty()) issue::write_icons(to.icons);
        // The stamp comes after all the other files, so a build that throws earlier does not renew
        // it. The 6 bytes are the five letters and the newline, without the closing zero.
        if (!to.stamp.empty()) issue::write_file(to.stamp, "built\n", 6);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("issue_builder: wrote the issue to %s in %.2f s%s\n", to.out.c_str(), seconds,
                    built.kor004.empty() ? " (no songs yet: kor004.dat not written)" : "");
        return true;
    } catch (const issue::BuildError& e) {
        std::fprintf(stderr, "issue_builder: error: %s\n", e.what());
    } catch (const std::filesystem::filesystem_error& e) {
        // path1 names the file or folder that the failed operation was about.
        std::fprintf(stderr, "issue_builder: error: %s: %s\n", e.path1().c_str(),
                     e.code().message().c_str());
    }
    return false;
}

}  // namespace

// Returns 2 for a wrong command line, 1 for a missing source folder or a failed build, and 0
// otherwise. The options are read first, then checked for completeness, and only then are folders
// looked at.
int main(int argc, char** argv) {
    if (korvane::print_version("issue_builder", argc, argv)) return 0;
    issue::IssueSources sources;
    Outputs to;
    bool watch = false;
    struct Option {
        const char* name;
        std::filesystem::path* value;
        bool source;  // a folder that must exist
    };
    // One table serves both the reading of the options and the check of the folders. The pointers
    // lead into sources and to, so a new folder option needs a path there and a line here.
    const Option options[] = {{"--articles", &sources.articles, true},
                              {"--pictures", &sources.pictures, true},
                              {"--screens", &sources.screens, true},
                              {"--songs", &sources.songs, true},
                              {"--out", &to.out, false},
                              {"--preview", &to.preview, false},
                              {"--stamp", &to.stamp, false},
                              {"--icons", &to.icons, false}};
    // Looks through all the arguments before any is judged, so --help works even beside an unknown
    // or incomplete option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            help();
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        // Stands apart from the table because it takes no value; the options in the table use up
        // two arguments.
        if (std::strcmp(argv[i], "--watch") == 0) {
            watch = true;
            continue;
        }
        const Option* found = nullptr;
        for (const Option& o : options)
            if (std::strcmp(argv[i], o.name) == 0) found = &o;
        if (!found) {
            std::fprintf(stderr, "issue_builder: unknown option %s (--help tells more)\n", argv[i]);
            return 2;
        }
        // Without this test the step to the value would go past the last argument. An option given
        // twice keeps its last value.
        if (i + 1 == argc) {
            std::fprintf(stderr, "issue_builder: %s needs a value (--help tells more)\n", argv[i]);
            return 2;
        }
        *found->value = argv[++i];
    }
    // Gathers all the missing options, so that one message names them together.
    std::string missing;
    if (sources.articles.empty()) missing += " --articles DIR";
    if (sources.screens.empty()) missing += " --screens DIR";
    if (to.out.empty()) missing += " --out DIR";
    if (!missing.empty()) {
        std::fprintf(stderr, "%sissue_builder: also needs%s (--help tells more)\n", USAGE,
                     missing.c_str());
        return 2;
    }
    std::vector<std::filesystem::path> folders;
    for (const Option& o : options) {
        // Optional folders that were not given are skipped; those given must exist, even the
        // optional ones, so that a mistyped path is not taken for an absent one.
        if (!o.source || o.value->empty()) continue;
        if (!std::filesystem::is_directory(*o.value)) {
            std::fprintf(stderr, "issue_builder: error: %s %s: no such folder\n", o.name,
                         o.value->c_str());
            return 1;
        }
        folders.push_back(*o.value);
    }
    issue::PreviewCache previewed;
    // Without --watch the result of the single build becomes the exit code.
    if (!watch) return build(sources, to, previewed) ? 0 : 1;
    try {
        // The watch exists before the first build reads the sources; made after it, it would not
        // cover edits saved while that build runs.
        issue::SourceWatch changes(folders);
        // The result is not used: after a failed build the loop still waits for the author's next
        // change. The preview cache lives outside the loop, so later builds write only the
        // pictures that differ.
        build(sources, to, previewed);
        // An empty path makes build skip the icons from the second build on.
        to.icons.clear();  // they do not change
        std::string names;
        for (const auto& f : folders) names += (names.empty() ? "" : ", ") + f.string();
        std::printf("issue_builder: watching %s for changes (Ctrl+C ends)\n", names.c_str());
        for (;;) {
            // Output to a pipe or a file is held in a buffer, and the wait that follows may be
            // long, so the messages are pushed out first.
            std::fflush(stdout);
            std::fflush(stderr);
            changes.wait_for_change();
            build(sources, to, previewed);
        }
    } catch (const issue::BuildError& e) {
        // build handles its own BuildErrors, so one that arrives here comes from the watch itself
        // and ends the program.
        std::fprintf(stderr, "issue_builder: error: %s\n", e.what());
        return 1;
    }
}
