// A stand-in for the sound card that records the program's register traffic instead of playing:
// attached over the card's ports, it keeps every voice register write in order, the card memory
// written through 43h/44h/107h, and answers register reads from a table set by the test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"
#include "platform/port_bus.h"

namespace music_test {

class CardRecorder : public platform::PortDevice {
public:
    CardRecorder(platform::Pc& pc, uint16_t base) : dram(1u << 20, 0), pc_(pc), base_(base) {
        pc_.ports().attach(base, static_cast<uint16_t>(base + 0x107), this);
    }
    ~CardRecorder() override { pc_.ports().detach(this); }

    uint8_t in8(uint16_t port) override {
        if (port == base_) push("delay");
        return 0;
    }
    void out8(uint16_t port, uint8_t value) override {
        const uint16_t at = static_cast<uint16_t>(port - base_);
        if (at == 0x000) push(text("mix=%02X", value));
        else if (at == 0x102) voice_ = value;
        else if (at == 0x103) reg_ = value;
        else if (at == 0x105 && reg_ == 0x44)
            address_ = (address_ & 0xFFFF) | uint32_t{value} << 16;
        else if (at == 0x105) push(text("v%d %02X=%02X", voice_, reg_, value));
        else if (at == 0x107) dram[address_ & 0xFFFFF] = value;
    }
    uint16_t in16(uint16_t port) override {
        if (port != base_ + 0x104) return 0;
        auto it = reads.find({voice_, reg_});
        return it == reads.end() ? 0 : it->second;
    }
    void out16(uint16_t port, uint16_t value) override {
        if (port != base_ + 0x104) return;
        if (reg_ == 0x43) address_ = (address_ & 0xFF0000) | value;
        else push(text("v%d %02X=%04X", voice_, reg_, value));
    }

    // The events of one voice (and the delays and mix writes between them), from `from` on.
    std::vector<std::string> voice_events(int voice, size_t from = 0) const {
        std::vector<std::string> out;
        const std::string prefix = "v" + std::to_string(voice) + " ";
        for (size_t i = from; i < events.size(); ++i) {
            const std::string& e = events[i];
            if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
            else if (e == "delay" && owner_[i] == voice) out.push_back(e);
        }
        return out;
    }
    // The position of an event in the whole record, or -1.
    long find(const std::string& event, size_t from = 0) const {
        for (size_t i = from; i < events.size(); ++i)
            if (events[i] == event) return static_cast<long>(i);
        return -1;
    }

    std::vector<uint8_t> dram;
    std::vector<std::string> events;  // "v3 00=03", "v3 0A=0012", "delay" (one per six reads), ...
    std::map<std::pair<uint8_t, uint8_t>, uint16_t> reads;  // (voice, register) -> value

private:
    static std::string text(const char* format, int a, int b = 0, int c = 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, a, b, c);
        return buffer;
    }
    void push(const std::string& e) {
        // six reads of the base port are one card_delay
        if (e == "delay") {
            if (++delay_reads_ % 6 != 1) return;
        } else {
            delay_reads_ = 0;
        }
        events.push_back(e);
        owner_.push_back(voice_);
    }

    platform::Pc& pc_;
    uint16_t base_;
    uint8_t voice_ = 0, reg_ = 0;
    uint32_t address_ = 0;
    int delay_reads_ = 0;
    std::vector<int> owner_;
};

}  // namespace music_test
