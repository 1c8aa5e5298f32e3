// issue_builder: makes the demo issue's data files from its sources.
//   issue_builder --articles DIR --screens DIR [--pictures DIR] [--songs DIR] --out DIR
//                 [--preview DIR] [--icons DIR] [--stamp FILE]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "issue/build_error.h"
#include "issue/issue_files.h"
#include "version.h"

int main(int argc, char** argv) {
    if (korvane::print_version("issue_builder", argc, argv)) return 0;
    issue::IssueSources sources;
    std::filesystem::path out, preview, stamp, icons;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--articles") {
            sources.articles = argv[i + 1];
        } else if (opt == "--pictures") {
            sources.pictures = argv[i + 1];
        } else if (opt == "--screens") {
            sources.screens = argv[i + 1];
        } else if (opt == "--songs") {
            sources.songs = argv[i + 1];
        } else if (opt == "--out") {
            out = argv[i + 1];
        } else if (opt == "--preview") {
            preview = argv[i + 1];
        } else if (opt == "--stamp") {
            stamp = argv[i + 1];
        } else if (opt == "--icons") {
            icons = argv[i + 1];
        } else {
            std::fprintf(stderr, "issue_builder: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (argc % 2 == 0 || out.empty() || sources.screens.empty()) {
        std::fprintf(stderr,
                     "usage: issue_builder --articles DIR --screens DIR [--pictures DIR]"
                     " [--songs DIR] --out DIR [--preview DIR] [--icons DIR] [--stamp FILE]\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const issue::BuiltIssue built = issue::build_issue(sources);
        issue::write_issue(built, out);
        for (const std::string& w : built.warnings)
            std::fprintf(stderr, "issue_builder: note: %s\n", w.c_str());
        if (!preview.empty()) issue::write_preview(built, preview);
        if (!icons.empty()) issue::write_icons(icons);
        if (!stamp.empty()) std::ofstream(stamp) << "built\n";
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("issue_builder: wrote the issue to %s in %.2f s%s\n", out.c_str(), seconds,
                    built.kor004.empty() ? " (no songs yet: kor004.dat not written)" : "");
    } catch (const issue::BuildError& e) {
        std::fprintf(stderr, "issue_builder: error: %s\n", e.what());
        return 1;
    }
    return 0;
}
