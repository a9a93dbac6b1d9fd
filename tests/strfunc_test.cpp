/*
 * Pins down the edge cases of the string helpers: blank input, bytes above 127, zero bytes inside
 * a buffer and output that does not fit. Each test works on its own local arrays.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/strfunc.h"

TEST(Strfunc, TrimSkipsBlanksAndCutsTrailing)
{
    char text[] = "  abc \r\n";
    char* t = trim(text);
    EXPECT_EQ(t, text + 2);
    EXPECT_STREQ(t, "abc");
    // trim writes into the caller's array: index 5 held the blank after "c" and now ends the
    // string.
    EXPECT_EQ(text[5], 0);

    char empty[] = "";
    EXPECT_STREQ(trim(empty), "");
    char blank[] = " \t\r\n ";
    EXPECT_STREQ(trim(blank), "");
    // Bytes above 127 are text, not white space.
    char high[] = "\xA0x\xA0";
    EXPECT_STREQ(trim(high), "\xA0x\xA0");
}

TEST(Strfunc, MakePathSafeReplacesUnsafeBytes)
{
    char text[] = "Rock/Pop: Live?";
    makePathSafe(text);
    EXPECT_STREQ(text, "Rock_Pop__Live_");
    char all[] = "a\\b*c\"d<e>f|g\x7f\x80h\x01";
    makePathSafe(all);
    // 0x7f, 0x80 and 0x01 each become one underscore, so the length stays the same.
    EXPECT_STREQ(all, "a_b_c_d_e_f_g__h_");
}

TEST(Strfunc, MemstrSearchesPastZeroBytes)
{
    char buffer[7] = {'9', '9', '1', 0, '1', '2', '3'};
    // The zero at index 3 does not end the search, and the match may finish exactly at the length.
    EXPECT_EQ(memstr(buffer, 7, "123"), buffer + 4);
    EXPECT_EQ(memstr(buffer, 6, "123"), nullptr);  // would run past the length
    EXPECT_EQ(memstr(buffer, 2, "123"), nullptr);  // fewer bytes than the needle
    EXPECT_EQ(memstr(buffer, 0, ""), buffer);
    EXPECT_EQ(memstr(buffer, -1, ""), nullptr);
    EXPECT_EQ(memstr(buffer, 7, "9"), buffer);
}

TEST(Strfunc, NprintfAlwaysTerminates)
{
    char small[4];
    nprintf(small, sizeof small, "%s", "hello");
    EXPECT_STREQ(small, "hel");
    char one[1] = {'x'};
    nprintf(one, 1, "%d", 12345);
    EXPECT_EQ(one[0], 0);
    char fits[16];
    nprintf(fits, sizeof fits, "%d-%s", 42, "ok");
    EXPECT_STREQ(fits, "42-ok");
}
