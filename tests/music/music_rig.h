// A song played offline with (unless asked otherwise) a recorder over the card's ports, put
// there before the card is set up.
#pragma once

#include <memory>
#include <vector>

#include "music/card.h"
#include "music/engine.h"
#include "music/offline_song.h"
#include "music/player.h"
#include "tests/music/card_recorder.h"
#include "tests/music/module_writer.h"
#include "tests/support/test_pc.h"

namespace music_test {

constexpr uint16_t CARD_PORT = music::OfflineSong::CARD_PORT;

struct MusicRig {
    explicit MusicRig(bool record = true)
        : song(dir.path(), [&](platform::Pc& card_pc) {
              if (record) rec = std::make_unique<CardRecorder>(card_pc, CARD_PORT);
          }) {}
    ~MusicRig() { rec.reset(); }  // off the ports before the PC goes

    void write_file(const std::vector<uint8_t>& bytes) { dir.write("kor004.dat", bytes); }
    void load(const ModuleWriter& w) {
        write_file(w.bytes());
        music::load_song(m, "kor004.dat", 0);
    }

    // Runs n timer interrupts of the installed handler (start_playback first), counting them.
    void run_interrupts(int n) {
        if (pc.timer_vector().handler != &count_and_run)
            inner_ = pc.hook_timer_interrupt({&count_and_run, this});
        const long target = interrupts + n;
        std::vector<int16_t> buffer;
        while (interrupts < target) {
            // about 48 frames pass between interrupts; come close in one go, then frame by frame
            const size_t frames = target - interrupts > 2 ? (target - interrupts - 2) * 47 : 1;
            buffer.resize(2 * frames);
            pc.render_audio(buffer.data(), frames);
        }
    }

    // The channel after each tick, stepping the song without the timer; trigger and sample
    // offset are taken as the voice update would take them.
    std::vector<music::ChannelState> step_ticks(int ticks, int channel = 0) {
        std::vector<music::ChannelState> seen;
        for (int i = 0; i < ticks; ++i) {
            music::song_tick(m);
            seen.push_back(m.channels[channel]);
            for (auto& ch : m.channels) ch.trigger = music::TRIGGER_NONE, ch.sample_offset = 0;
        }
        return seen;
    }

    uint16_t freq(uint16_t period) const { return m.card.frequency_table[period]; }

    test_support::TempDir dir;
    std::unique_ptr<CardRecorder> rec;
    music::OfflineSong song;
    platform::Pc& pc = song.pc();
    music::Music& m = song.music();
    long interrupts = 0;

private:
    static void count_and_run(void* self) {
        auto* rig = static_cast<MusicRig*>(self);
        ++rig->interrupts;
        rig->inner_.handler(rig->inner_.context);
    }
    platform::InterruptVector inner_{};
};

}  // namespace music_test
