#include <gtest/gtest.h>

#include <algorithm>

#include "platform/zeroed_memory.h"

namespace {

bool all_zero(const platform::ZeroedMemory& m) {
    return std::all_of(m.data(), m.data() + m.size(), [](uint8_t b) { return b == 0; });
}

// Sizes of less than a page, of whole pages, and of pages and a part; every byte written, then
// cleared, then written again (a cleared page can be used as before).
TEST(ZeroedMemory, ReadsAsZerosNewAndAfterEveryClear) {
    for (size_t size :
         {size_t{1}, size_t{100}, size_t{4096}, size_t{65536}, size_t{1 << 20} + 17}) {
        platform::ZeroedMemory m(size);
        ASSERT_EQ(size, m.size());
        EXPECT_TRUE(all_zero(m)) << size;
        for (int round = 0; round < 2; ++round) {
            std::fill(m.data(), m.data() + size, 0xA5);
            m[size - 1] = 1;
            EXPECT_EQ(1, m[size - 1]);
            m.clear();
            EXPECT_TRUE(all_zero(m)) << size << " round " << round;
        }
    }
}

// Bytes in a few scattered pages only, the rest never touched: the clear finds every one.
TEST(ZeroedMemory, ClearFindsBytesInScatteredPages) {
    platform::ZeroedMemory m(size_t{4} << 20);
    for (int round = 0; round < 3; ++round) {
        for (size_t at :
             {size_t{0}, size_t{5000}, size_t{1} << 20, (size_t{3} << 20) + 4095, m.size() - 1}) {
            m[at] = static_cast<uint8_t>(1 + round);
        }
        m[(size_t{2} << 20) + 4096 * round] = 9;
        m.clear();
        EXPECT_TRUE(all_zero(m)) << "round " << round;
    }
}

TEST(ZeroedMemory, MovesKeepTheBytes) {
    platform::ZeroedMemory a(70000);
    a[69999] = 7;
    platform::ZeroedMemory b(std::move(a));
    EXPECT_EQ(7, b[69999]);
    platform::ZeroedMemory c(10);
    c = std::move(b);
    EXPECT_EQ(70000u, c.size());
    EXPECT_EQ(7, c[69999]);
}

}  // namespace
