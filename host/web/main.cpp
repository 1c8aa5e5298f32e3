// The magazine in the browser: the page has put the files into /issue and, for a
// scripted run, the script into the file MAGAZINE_SCRIPT names.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/web/web_host.h"
#include "platform/pc.h"
#include "shell/magazine.h"

int main() {
    std::optional<std::vector<host::ScriptCommand>> script;
    if (const char* path = std::getenv("MAGAZINE_SCRIPT")) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        try {
            script = host::parse_script(text.str());
        } catch (const host::ScriptError& e) {
            std::cerr << "magazine: " << e.what() << "\n";
            return 2;
        }
    }
    host::WebHost web(std::move(script));
    platform::MachineProfile profile;
    platform::Pc pc(web, profile, "/issue",
                    {"COMSPEC=C:\\COMMAND.COM", "PROMPT=$p$g", "PATH=C:\\DOS;C:\\", "ULTRASND=240,3,3,5,5"});
    web.start(pc);
    int code = 0;
    try {
        code = shell::run_magazine(pc);
    } catch (const platform::ProgramExit& e) {
        code = e.code;
    } catch (const platform::HostStop& e) {
        code = e.code;
    }
    web.finish(pc, code);
    return code;
}
