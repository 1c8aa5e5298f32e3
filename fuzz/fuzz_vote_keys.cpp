// The vote form and its sender entry fed any keys: each input byte is a code of the keyboard
// controller (make, break or the E0h prefix). The form is entered again each time the sender
// entry ends, until the input is used up. Every vote file written must be whole.
#include <cstdlib>
#include <filesystem>

#include "display/display.h"
#include "fuzz/fuzz_pc.h"
#include "voting/voting.h"

namespace {

void check_vote_files() {
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::work_dir())) {
        if (entry.path().extension() != ".vts" && entry.path().extension() != ".VTS") continue;
        if (std::filesystem::file_size(entry.path()) != voting::VOTE_FILE_BYTES) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clear_work_dir();
    fuzz::FuzzPc& f = fuzz::reset_pc(200000);
    size_t next = 0;
    // A key is handed over only when the program has taken the last one, so none is lost to a
    // full key buffer; when the input is used up, the run ends.
    f.host.on_retrace = [&](platform::Pc& pc) {
        while (pc.key_buffer_size() == 0 && next < size) pc.key_event(data[next++]);
        if (pc.key_buffer_size() == 0 && next >= size) throw platform::HostStop{0, ""};
    };
    display::Display display(*f.pc);
    voting::VoteForm form = voting::make_vote_form();
    try {
        for (;;) voting::run_vote_editor(*f.pc, display, form);
    } catch (const platform::HostStop&) {
    }
    check_vote_files();
    return 0;
}
