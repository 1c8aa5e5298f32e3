#include "host/sdl/sdl_host.h"

namespace host {

std::unique_ptr<platform::Host> make_sdl_host(const std::string&, std::string& error) {
    error = "the window host is not available in this build";
    return nullptr;
}

}  // namespace host
