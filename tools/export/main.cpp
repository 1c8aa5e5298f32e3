// issue_export: the issue as real text and files of today's formats, made from its five data
// files by the magazine's own reader and player: the articles as text, an HTML edition with
// its search, an EPUB, the songs as FLAC and as modules, and a manifest to check later builds
// against.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "host/new_file.h"
#include "host/stop_signals.h"
#include "tools/export/edition.h"
#include "tools/export/issue_files.h"
#include "tools/export/output_folder.h"
#include "tools/export/sha256.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using issue_export::ExportError;

// Goes to stdout when asked for with --help and to stderr when the command line is wrong.
void usage(std::FILE* to) {
    std::fputs(
        "usage: issue_export --out DIR\n"
        "       issue_export --verify DIR\n"
        "Writes the issue the magazine would read (kor001.dat .. kor005.dat) into the new folder\n"
        "DIR: the articles as UTF-8 text (text/), an HTML edition with a search over all pages,\n"
        "the pages as the reader shows them, the pictures and the songs as FLAC and as 8-channel\n"
        "modules (html/), an EPUB 3 book of the articles (issue.epub) and manifest.json, which\n"
        "holds every file's SHA-256, every page's text and every song's length.\n"
        "  --out DIR     the folder to make (it must not exist, or be empty)\n"
        "  --verify DIR  export again and name every file of DIR that differs; exit 0 when\n"
        "                everything matches\n"
        "  --help        this text;  --version  the version\n"
        "Settings: MAGAZINE_ISSUE=DIR, the issue's folder when the current one does not hold\n"
        "its files.\n",
        to);
}

issue_export::Issue the_issue() {
    return issue_export::read_issue(fs::current_path(), std::getenv("MAGAZINE_ISSUE"));
}

int export_to(const fs::path& dir) {
    // The issue is read and checked before the output folder is made, so bad data files leave the
    // disk untouched. If a later step throws before commit, out's destructor removes what was
    // written.
    const issue_export::Issue issue = the_issue();
    issue_export::OutputFolder out(dir);
    issue_export::write_export(issue, out);
    out.commit();
    std::printf("issue_export: %zu files written to %s\n", out.names().size(), dir.c_str());
    return 0;
}

// Exports again beside the system's temporary files and compares file by file.
int verify(const fs::path& dir) {
    // The manifest is parsed before anything is exported, so a folder that holds no export is
    // reported at once.
    const fs::path manifest = dir / "manifest.json";
    std::ifstream in(manifest);
    if (!in) throw ExportError(manifest.string() + ": cannot be read");
    nlohmann::json listed;
    try {
        listed = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw ExportError(manifest.string() + ": not a manifest (" + e.what() + ")");
    }
    const issue_export::Issue issue = the_issue();
    char scratch_name[] = "/tmp/issue_export-verify-XXXXXX";
    // mkdtemp replaces the X's in scratch_name itself, so the array must be writable and outlive
    // scratch, which points into it.
    const char* scratch = ::mkdtemp(scratch_name);
    if (!scratch) throw ExportError(std::string(scratch_name) + ": cannot be made");
    // Declared before fresh and therefore destroyed after it: fresh removes its own scratch folder
    // first, then this removes the parent, also when an exception passes through.
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } remove{scratch};
    // The subfolder does not exist yet, as OutputFolder requires. It is never committed, so the
    // new files are read from fresh.path() and not from the target name.
    issue_export::OutputFolder fresh(fs::path(scratch) / "export");
    issue_export::write_export(issue, fresh);

    int differ = 0;
    const auto differs = [&](const std::string& name, const char* how) {
        std::printf("issue_export: %s %s\n", (dir / name).c_str(), how);
        ++differ;
    };
    for (const std::string& name : fresh.names()) {
        const std::string theirs = issue_export::sha256_of_file(dir / name);
        // An empty hash is taken to mean that the file is not there; otherwise the hashes of the
        // two copies are compared.
        if (theirs.empty()) differs(name, "is missing");
        else if (theirs != issue_export::sha256_of_file(fresh.path() / name))
            differs(name, "differs");
    }
    // The loop above finds files that are missing or changed; this one finds the reverse, names
    // the manifest lists but the new export did not make. Without a files array this step is
    // skipped.
    if (listed.contains("files") && listed["files"].is_array())
        for (const auto& f : listed["files"]) {
            const std::string name = f.value("name", "");
            if (!fs::exists(fresh.path() / name)) differs(name, "is not made by this build");
        }
    if (differ) {
        std::printf("issue_export: %d of %zu files differ\n", differ, fresh.names().size());
        return 1;
    }
    std::printf("issue_export: all %zu files of %s match\n", fresh.names().size(), dir.c_str());
    return 0;
}

}  // namespace

// Exit status: 0 for success, 1 for a failed export or a mismatch, 2 for a wrong command line, 128
// plus the number for a stop signal.
int main(int argc, char** argv) {
    // Answered before getopt_long runs, whose table has no version entry.
    if (korvane::print_version("issue_export", argc, argv)) return 0;
    host::let_writes_fail();
    // Must come before any writing, as stop_on_signal looks for a caught signal after each file.
    host::catch_stop_signals();
    static const option LONG_OPTIONS[] = {{"out", required_argument, nullptr, 'o'},
                                          {"verify", required_argument, nullptr, 'v'},
                                          {"help", no_argument, nullptr, 'h'},
                                          {nullptr, 0, nullptr, 0}};
    // With opterr at 0 and the leading colon in the option string, getopt_long prints nothing
    // itself and returns ':' for a missing argument, apart from '?' for an unknown option.
    opterr = 0;
    std::string out, check;
    int opt;
    while ((opt = getopt_long(argc, argv, ":h", LONG_OPTIONS, nullptr)) != -1) {
        switch (opt) {
            case 'o': out = optarg; break;
            case 'v': check = optarg; break;
            case 'h': usage(stdout); return 0;
            case ':':
                // optind has already moved past the option that lacks its folder, so the word
                // before it is the one to name.
                std::fprintf(stderr, "issue_export: option %s needs a folder (--help tells more)\n",
                             argv[optind - 1]);
                return 2;
            default:
                std::fprintf(stderr, "issue_export: unknown option %s (--help tells more)\n",
                             argv[optind - 1]);
                return 2;
        }
    }
    // The two emptiness tests are equal when both options or neither were given, so exactly one
    // must be present. Leftover words are refused as well.
    if (optind != argc || out.empty() == check.empty()) {
        usage(stderr);
        return 2;
    }
    try {
        return out.empty() ? verify(check) : export_to(out);
    } catch (const issue_export::Stopped& s) {
        std::fprintf(stderr, "issue_export: stopped by signal %d; nothing written is left\n",
                     s.signal);
        // The shell's convention for a program ended by a signal: SIGINT, number 2, gives 130.
        return 128 + s.signal;
    } catch (const ExportError& e) {
        std::fprintf(stderr, "issue_export: %s\n", e.what());
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "issue_export: %s\n", e.what());
        return 1;
    }
}
