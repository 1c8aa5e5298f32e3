#include <gtest/gtest.h>

#include <vector>

#include "platform/port_bus.h"

namespace {

// Answers every read with its own mark and keeps the last write.
struct MarkDevice : platform::PortDevice {
    explicit MarkDevice(uint8_t m) : mark(m) {}
    uint8_t in8(uint16_t) override { return mark; }
    void out8(uint16_t port, uint8_t value) override {
        last_port = port;
        last_value = value;
    }
    uint8_t mark;
    uint16_t last_port = 0;
    uint8_t last_value = 0;
};

TEST(PortBus, DevicesAnswerTheirRangesAndLaterAttachmentsCoverEarlierOnes) {
    platform::PortBus bus;
    MarkDevice a(1), b(2), c(3);
    bus.attach(0x240, 0x347, &a);  // crosses pages of 256 ports
    bus.attach(0x300, 0x301, &b);
    bus.attach(0xFFFF, 0xFFFF, &c);  // the last port
    struct Case {
        uint16_t port;
        uint8_t expected;
    };
    for (const Case& k : {Case{0x23F, 0xFF}, Case{0x240, 1}, Case{0x2FF, 1}, Case{0x300, 2},
                          Case{0x301, 2}, Case{0x302, 1}, Case{0x347, 1}, Case{0x348, 0xFF},
                          Case{0x0000, 0xFF}, Case{0xFFFE, 0xFF}, Case{0xFFFF, 3}}) {
        EXPECT_EQ(k.expected, bus.in8(k.port)) << std::hex << k.port;
    }
    EXPECT_EQ(0xFFFF, bus.in16(0x348));

    bus.out8(0x300, 9);
    EXPECT_EQ(0x300, b.last_port);
    EXPECT_EQ(9, b.last_value);
    EXPECT_EQ(0, a.last_value);
    bus.out8(0x100, 9);  // lost

    // Taking the covering device off shows the one below again.
    bus.detach(&b);
    EXPECT_EQ(1, bus.in8(0x300));
    bus.detach(&a);
    EXPECT_EQ(0xFF, bus.in8(0x300));
    EXPECT_EQ(3, bus.in8(0xFFFF));
}

// Keeps every write, and how many blocks came whole.
struct BlockDevice : platform::PortDevice {
    uint8_t in8(uint16_t) override { return 0; }
    void out8(uint16_t port, uint8_t value) override { writes.push_back({port, value, false}); }
    void out_block(std::span<const platform::PortWrite> block) override {
        ++blocks;
        PortDevice::out_block(block);
    }
    std::vector<platform::PortWrite> writes;
    int blocks = 0;
};

TEST(PortBus, ABlockGoesWholeToTheDeviceThatAnswersAllItsPortsElseWriteByWrite) {
    platform::PortBus bus;
    BlockDevice card, other;
    bus.attach(0x240, 0x347, &card);
    bus.attach(0x345, 0x345, &other);  // among the card's ports, written by no block below
    struct Case {
        std::vector<uint16_t> ports;
        int card_blocks;  // 1: whole; 0: one write at a time
        size_t card_writes, other_writes;
    };
    for (const Case& k :
         {Case{{0x342, 0x340, 0x341}, 1, 3, 0}, Case{{0x343, 0x344, 0x343, 0x346, 0x347}, 1, 5, 0},
          Case{{0x240, 0x347}, 1, 2, 0},  // far apart
          Case{{0x343, 0x345, 0x347}, 0, 2, 1},
          Case{{0x343, 0x348}, 0, 1, 0},  // the last port answered by nobody
          Case{{0x100}, 0, 0, 0}}) {
        for (BlockDevice* d : {&card, &other}) {
            d->writes.clear();
            d->blocks = 0;
        }
        std::vector<platform::PortWrite> block;
        for (uint16_t port : k.ports)
            block.push_back({port, static_cast<uint16_t>(block.size()), false});
        bus.out_block(block);
        EXPECT_EQ(k.card_blocks, card.blocks) << std::hex << k.ports.front();
        EXPECT_EQ(k.card_writes, card.writes.size()) << std::hex << k.ports.front();
        EXPECT_EQ(k.other_writes, other.writes.size()) << std::hex << k.ports.front();
        EXPECT_EQ(0, other.blocks);
        // In order, whichever way they went.
        for (size_t i = 1; i < card.writes.size(); ++i)
            EXPECT_LT(card.writes[i - 1].value, card.writes[i].value);
    }
}

}  // namespace
