// What every fuzz target shares: a current directory kept for the whole fuzzing process, a
// stand-in PC over it for each input, and the ways an input is laid into data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/support/test_pc.h"

namespace fuzz {

// The directory the PCs of this process run in, made at the first call.
const std::filesystem::path& work_dir();

// Writes bytes as the file name of the work directory, replacing what was there. With an
// offset, the bytes start there and the file reads as zeros before them (a sparse file, so
// that an input for a far part of a large file costs no more than one for its start).
void write_file(const std::string& name, std::span<const uint8_t> bytes, uint32_t offset = 0);
// Removes every file of the work directory whose name is not in keep.
void clear_work_dir(const std::vector<std::string>& keep = {});

// write_file of length bytes of pattern repeated; of length zeros (a hole, nothing written)
// when the pattern is empty.
void write_tiled(const std::string& name, std::span<const uint8_t> pattern, uint32_t length);

// An object of the type made anew in the storage the last input's one had, for the same reason:
// the first call allocates it, every later one destroys the old one and builds the new one in
// its place. The object lives until the next call for its type.
template <class T, class... Args>
T& made_anew(Args&&... args) {
    static T* object = nullptr;
    if (!object) {
        object = new T(std::forward<Args>(args)...);
    } else {
        std::destroy_at(object);
        std::construct_at(object, std::forward<Args>(args)...);
    }
    return *object;
}

// Takes little-endian numbers off the front of an input; past its end they are 0.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : rest_(data, size) {}
    uint32_t take(int bytes);
    std::span<const uint8_t> take_span(size_t count);
    std::span<const uint8_t> rest() const { return rest_; }

private:
    std::span<const uint8_t> rest_;
};

// A stand-in PC over the work directory, with the test host: a run that passes the frame limit
// ends with HostStop instead of hanging.
struct FuzzPc {
    explicit FuzzPc(const platform::MachineProfile& profile);
    test_support::TestHost host;
    std::unique_ptr<platform::Pc> pc;
};

// The PC of this process for the profile, reset to a new PC's state, its host with the frame
// limit and no retrace callback. One PC is made for each profile asked for, at the first call,
// and used for every input after, so that an input costs what it does and not what making a
// PC does.
FuzzPc& reset_pc(uint64_t frame_limit, const platform::MachineProfile& profile = {});

}  // namespace fuzz
