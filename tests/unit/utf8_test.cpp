// The engine's one UTF-8 reader: what it reads, and that it never reads past
// the bytes it is given.
#include "system/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Utf8Test, ReadsAsRaylibDrawsAndStopsAtTheEnd)
{
    struct Row {
        std::string bytes;
        size_t available;  // 0: all of bytes
        int codepoint;
        int size;
    };
    const Row rows[] = {
        {"A", 0, 'A', 1},
        {"\xD0\x96", 0, 0x416, 2},               // Cyrillic
        {"\xE3\x81\x82", 0, 0x3042, 3},          // kana
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},     // beyond the basic plane
        {"\x80", 0, 0x3F, 1},                    // a lone continuation byte
        {"\xFF", 0, 0x3F, 1},                    // a byte that leads nothing
        {"\xE3\x81" "A", 0, 0x3F, 1},            // a sequence broken off
        {"\xE3\x81\x82", 2, 0x3F, 1},            // the end falls inside it
        {"\xF0\x9F\x98\x80", 3, 0x3F, 1},
        {"\xD0\x96", 1, 0x3F, 1},
    };
    for (const Row &row : rows) {
        int size = 0;
        const auto *p = reinterpret_cast<const unsigned char *>(row.bytes.data());
        const int cp = readUtf8(p, row.available ? row.available : row.bytes.size(), &size);
        EXPECT_EQ(cp, row.codepoint) << row.bytes;
        EXPECT_EQ(size, row.size) << row.bytes;
    }
    // A NUL-terminated text may pass any length: the NUL ends a sequence.
    int size = 0;
    EXPECT_EQ(readUtf8(reinterpret_cast<const unsigned char *>("\xE3\x81"), SIZE_MAX, &size), 0x3F);
    EXPECT_EQ(size, 1);
}

} // namespace
