/*
 * Ties a Music player to a PC, its own or the caller's, sets up the card while constructing, and
 * records whether load and start have run so that the destructor undoes just those steps.
 */
#include "music/offline_song.h"

#include "music/card.h"
#include "music/player.h"

namespace music {

namespace {

platform::MachineProfile card_profile() {
    platform::MachineProfile profile;
    profile.gus_port = OfflineSong::CARD_PORT;
    return profile;
}

}  // namespace

OfflineSong::OfflineSong(const std::filesystem::path& dir,
                         const std::function<void(platform::Pc&)>& before_card)
    : own_pc_(
          std::make_unique<platform::Pc>(host_, card_profile(), dir, std::vector<std::string>{})),
      pc_(*own_pc_),
      music_(pc_) {
    set_up(before_card);
}

OfflineSong::OfflineSong(platform::Pc& pc, const std::function<void(platform::Pc&)>& before_card)
    : pc_(pc), music_(pc_) {
    set_up(before_card);
}

void OfflineSong::set_up(const std::function<void(platform::Pc&)>& before_card) {
    pc_.resize_program_memory(PROGRAM_PARAGRAPHS);
    music_.available = true;
    music_.card_port = CARD_PORT;
    if (before_card) before_card(pc_);
    init_card(music_, CARD_PORT);
}

OfflineSong::~OfflineSong() {
    // Playback stops first because the timer interrupt reads the song's patterns, which must not
    // be freed while it can still run.
    if (started_) stop_playback(music_);
    if (loaded_) free_song(music_);
}

LoadStatus OfflineSong::load(const std::string& file, uint32_t offset) {
    load_song(music_, file.c_str(), offset);
    // Set whatever the status, so a failed load goes through free_song too.
    loaded_ = true;
    return music_.song.status;
}

LoadStatus OfflineSong::load(std::span<const uint8_t> module) {
    load_song(music_, module);
    loaded_ = true;
    return music_.song.status;
}

void OfflineSong::start() {
    start_playback(music_);
    started_ = true;
}

}  // namespace music
