// The magazine in the browser: the page has put the files into /issue and, for a
// scripted run, the script into the file MAGAZINE_SCRIPT names. Built by host/web/.
#include <iostream>

#include "host/run.h"
#include "host/web/web_host.h"
#include "shell/magazine.h"

int main(int argc, char** argv) {
    // The page passes a link's page as the window host takes it: --open N:P.
    std::optional<platform::PageLink> open;
    if (argc == 3 && std::string_view(argv[1]) == "--open") open = host::parse_page_link(argv[2]);
    std::optional<std::vector<host::ScriptCommand>> script;
    platform::MachineProfile profile;
    platform::Pc::Follow follow = platform::Pc::Follow::off;
    try {
        script = host::script_from_environment();
        profile = host::profile_from_environment();
        follow = host::follow_from_environment();  // the page's ?follow=
    } catch (const host::SettingError& e) {
        std::cerr << "magazine: " << e.message << "\n";
        return e.code;
    }
    host::WebHost web(std::move(script));
    platform::Pc pc(web, profile, "/issue",
                    host::dos_environment(profile, host::host_ultrasnd(profile)));
    pc.open_link(open);
    pc.follow_files(follow);
    return host::run_on(pc, web, &shell::run_magazine).code;
}
