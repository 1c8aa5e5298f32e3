// A song played with no window and no audio device: a PC of its own whose retraces let nothing
// happen, the card at 240h, the memory left free as the magazine leaves it for the song, and
// the audio clock run by the caller. songrender, the benchmarks, the tests and the module fuzz
// target all play songs this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "music/music.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace music {

class OfflineSong {
public:
    static constexpr uint16_t CARD_PORT = 0x240;

    // dir is the PC's current directory, where load opens a song file (a module given as bytes
    // needs none). before_card runs on
    // the new PC before the card is set up (a test puts a recorder over the card's ports).
    explicit OfflineSong(const std::filesystem::path& dir,
                         const std::function<void(platform::Pc&)>& before_card = {});
    // The same on a PC of the caller's, which outlives the song (a fuzz target's, reset for
    // each song): the song goes to the card of its profile, or to a device that before_card
    // puts on the card's ports.
    explicit OfflineSong(platform::Pc& pc,
                         const std::function<void(platform::Pc&)>& before_card = {});
    // Stops what start began and frees what load loaded.
    ~OfflineSong();
    OfflineSong(const OfflineSong&) = delete;
    OfflineSong& operator=(const OfflineSong&) = delete;

    // Loads the module at offset of the file, as the menu's song keys do.
    LoadStatus load(const std::string& file, uint32_t offset = 0);
    // Loads the module from its bytes, which are not needed after.
    LoadStatus load(std::span<const uint8_t> module);
    // The player on the timer interrupt and the card's output on.
    void start();
    // The next frames of the card's output, 48 kHz stereo, with the timer interrupts that
    // fall within them. stereo may be null on a PC with no card of its own (nothing is written).
    void render(int16_t* stereo, size_t frames) { pc_.render_audio(stereo, frames); }

    platform::Pc& pc() { return pc_; }
    Music& music() { return music_; }

private:
    class SilentHost : public platform::Host {
    public:
        void retrace(platform::Pc&) override {}
    };

    void set_up(const std::function<void(platform::Pc&)>& before_card);

    SilentHost host_;
    std::unique_ptr<platform::Pc> own_pc_;
    platform::Pc& pc_;
    Music music_;
    bool loaded_ = false, started_ = false;
};

}  // namespace music
