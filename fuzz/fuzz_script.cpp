// The headless host's input script: any text either parses or is refused with ScriptError.
#include <string>

#include "host/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        host::parse_script(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const host::ScriptError&) {
    }
    return 0;
}
