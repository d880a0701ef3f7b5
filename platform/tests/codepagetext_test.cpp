// Code-page bytes appended to a text as characters.
#include "platform/codepage.h"
#include "platform/codepagetext.h"

#include <gtest/gtest.h>

namespace {

TEST(AppendCp1251, AddsTheCharactersOfTheBytesAfterWhatIsThere)
{
    QString text = QStringLiteral("Список:\r");
    platform::AppendCp1251(text, "\xC2\xEE\xE7\xF0\xE0\xF1\xF2 \xB8\xA8\x88\xB9\r");
    EXPECT_EQ(text, QStringLiteral("Список:\rВозраст ёЁ€№\r"));
    platform::AppendCp1251(text, "");
    EXPECT_EQ(text, QStringLiteral("Список:\rВозраст ёЁ€№\r"));
    // The explicit length of 4 carries the view past the embedded zero, which is appended as a
    // character and doesn't end the text. 0x98 has no character in the code page and becomes
    // U+FFFD.
    platform::AppendCp1251(text, std::string_view("a\x98\0z", 4));
    EXPECT_EQ(text, QStringLiteral("Список:\rВозраст ёЁ€№\ra\uFFFD") + QChar(0) + QStringLiteral("z"));
}

TEST(AppendCp1251, EveryDefinedByteComesBackThroughTheCodePage)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98) all.push_back(static_cast<char>(b));
    QString text;
    platform::AppendCp1251(text, all);
    ASSERT_EQ(text.size(), static_cast<qsizetype>(all.size()));
    EXPECT_EQ(platform::Utf8ToCp1251(text.toStdString()), all);
}

} // namespace
