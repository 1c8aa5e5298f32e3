#include <gtest/gtest.h>

#include "issue/music/module.h"

namespace issue::music {
namespace {

TEST(ModuleCells, EncodeAndDecodeAreInverse) {
    const Cell c{0x1F, 0x358, 0xE, 0xC3};
    const auto b = encode_cell(c);
    EXPECT_EQ((std::array<uint8_t, 4>{0x13, 0x58, 0xFE, 0xC3}), b);
    EXPECT_EQ(c, decode_cell(b.data()));
}

}  // namespace
}  // namespace issue::music
