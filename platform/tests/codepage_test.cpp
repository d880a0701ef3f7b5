/*
 * Checks the conversion between UTF-8 and code page 1251 by known bytes, by a round trip and by
 * texts that must be refused.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using platform::Cp1251ToUtf8;
using platform::Utf8ToCp1251;

namespace {

TEST(CodePage, CyrillicTextsMapToTheirBytes)
{
    EXPECT_EQ(Utf8ToCp1251("Пол"), std::string("\xCF\xEE\xEB"));
    EXPECT_EQ(Utf8ToCp1251("ёЁ"), std::string("\xB8\xA8"));
    EXPECT_EQ(Utf8ToCp1251("€ №"), std::string("\x88 \xB9"));
    EXPECT_EQ(Utf8ToCp1251(""), std::string());
    EXPECT_EQ(Cp1251ToUtf8("\xC2\xEE\xE7\xF0\xE0\xF1\xF2"), "Возраст");
}

TEST(CodePage, EveryDefinedByteRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
    // 0x98 has no character in the code page, so it decodes to U+FFFD, in UTF-8 EF BF BD.
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
}

TEST(CodePage, RefusesWhatItCannotHold)
{
    // Besides foreign characters, two texts are broken UTF-8: a stray 0xFF and a lead byte 0xD0
    // with nothing after it.
    for (const char* text : {"☺", "日本", "Ελλάδα", "a\xFF" "b", "\xD0", "ok \xF0\x9F\x98\x80"})
        EXPECT_FALSE(Utf8ToCp1251(text).has_value()) << text;
}

} // namespace
