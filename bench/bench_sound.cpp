// A second of the sound chip's output with 20 voices playing, mixed as the audio device asks
// for it, and the same through the PC's audio clock with the timer interrupt running.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "music/card.h"
#include "platform/gf1.h"
#include "tests/support/test_pc.h"

namespace {

// A PC whose card plays looping voices of a 256-byte wave at different pitches and pans, 20
// unless asked otherwise, with as many voices mixed.
struct TwentyVoices {
    explicit TwentyVoices(int voices = music::MIXED_VOICES) : m(*t.pc) {
        music::init_card(m, 0x240);
        music::write_reg8(m, 0x0E, static_cast<uint8_t>(0xC0 | (voices - 1)));
        music::write_mix_control(m, music::MIX_MUSIC_ON);
        for (uint32_t i = 0; i <= 256; ++i) {
            const double s = 100 * std::sin(2 * M_PI * i / 256) + 20 * std::sin(6 * M_PI * i / 64);
            music::write_dram(m, i, static_cast<uint8_t>(static_cast<int8_t>(std::lround(s))));
        }
        for (uint8_t v = 0; v < voices; ++v) {
            music::pick_voice(m, v);
            music::write_reg16(m, 0x01, static_cast<uint16_t>(130 + 47 * v));
            music::write_reg16(m, 0x02, 0);
            music::write_reg16(m, 0x03, 0);
            music::write_reg16(m, 0x04, music::address_high(256));
            music::write_reg16(m, 0x05, music::address_low(256));
            music::write_reg16(m, 0x09, music::VOLUME_TABLE[(40 + v) % 64]);
            music::write_reg8(m, 0x0C, static_cast<uint8_t>(v % 16));
            music::write_reg8(m, 0x00, 8);
        }
    }
    test_support::TestPc t;
    music::Music m;
};

void BM_MixTwentyVoicesOneSecond(benchmark::State& state) {
    TwentyVoices card;
    platform::Gf1& chip = *card.t.pc->sound_chip();
    std::vector<int16_t> out(2 * 48);
    for (auto _ : state) {
        for (int chunk = 0; chunk < platform::AUDIO_RATE / 48; ++chunk) chip.mix(out.data(), 48);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of output per second of work: the real-time factor.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixTwentyVoicesOneSecond)->Unit(benchmark::kMillisecond);

void BM_RenderAudioOneSecondWithTimer(benchmark::State& state) {
    TwentyVoices card;
    card.t.pc->set_timer_divisor(1193);
    std::vector<int16_t> out(2 * 480);
    for (auto _ : state) {
        for (int chunk = 0; chunk < platform::AUDIO_RATE / 480; ++chunk)
            card.t.pc->render_audio(out.data(), 480);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderAudioOneSecondWithTimer)->Unit(benchmark::kMillisecond);

// The mixer's cost per voice and frame, for each of its paths (0 plain C++, 1 SSE2, 2 AVX2,
// 3 AVX-512) and
// a number of playing voices, 512 frames at a time as the window's audio device asks for them.
void BM_MixerPerVoiceSample(benchmark::State& state) {
    const auto path = static_cast<platform::gf1_mixer::Path>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    if (!platform::gf1_mixer::supported(path)) {
        state.SkipWithError("this CPU does not have the path");
        return;
    }
    TwentyVoices card(voices);
    platform::Gf1& chip = *card.t.pc->sound_chip();
    chip.use_mix_path(path);
    constexpr size_t FRAMES = 512;
    std::vector<int16_t> out(2 * FRAMES);
    for (auto _ : state) {
        chip.mix(out.data(), FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * FRAMES * voices / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerPerVoiceSample)
    ->ArgsProduct({{0, 1, 2, 3}, {4, 8, 16, 20, 32}})
    ->ArgNames({"path", "voices"});

}  // namespace
