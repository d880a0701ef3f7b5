// How messages quote what the user typed: short texts exactly, long ones cut
// to 32 characters and "…", direction controls by name.
#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Excerpt;

std::string Times(std::size_t n, const std::string& piece)
{
    // n counts pieces, not bytes: 33 copies of a four-byte character make 132 bytes but 33
    // characters.
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

const std::string kEllipsis = "\xe2\x80\xa6";

TEST(Excerpt, ShortTextsOfOrdinaryCharactersAreQuotedAsTheyAre)
{
    // The empty text and the one of exactly 32 characters are the two ends of what is quoted
    // uncut. The literal with the no-break space is split in two because a hex escape takes in
    // every hex digit after it, so "\xa02" would be read as one escape.
    for (const std::string& text : {std::string(), std::string("abc"), std::string("Edit1"), std::string(" 1 000 "),
                                   std::string("\xd0\xb6\xd1\x91"), std::string("\xf0\x9f\x98\x80"),
                                   std::string("1\xc2\xa0" "2"), std::string("\xd7\x90\xd7\x91"), Times(32, "7")})
        EXPECT_EQ(Excerpt(text), text) << text;
}

TEST(Excerpt, LongTextsKeepTheirFirst32Characters)
{
    // The cut falls between characters whatever their size in bytes: of 33 four-byte characters,
    // 128 of the 132 bytes are kept. In the last row the control stands at position 41, so it is
    // dropped with the rest and not named.
    struct {
        const char* name;
        std::string text, quoted;
    } table[] = {
        {"33 digits", Times(33, "7"), Times(32, "7") + kEllipsis},
        {"a million letters", std::string(1000000, 'a'), std::string(32, 'a') + kEllipsis},
        {"Cyrillic, two bytes each", Times(40, "\xd0\xb6"), Times(32, "\xd0\xb6") + kEllipsis},
        {"four bytes each", Times(33, "\xf0\x9f\x98\x80"), Times(32, "\xf0\x9f\x98\x80") + kEllipsis},
        {"a control beyond the cut", Times(40, "1") + "\xe2\x80\xae", Times(32, "1") + kEllipsis},
    };
    for (const auto& t : table) EXPECT_EQ(Excerpt(t.text), t.quoted) << t.name;
}

TEST(Excerpt, ControlCharactersButTheTabAreNamed)
{
    // Carriage return and line feed have a name of their own, unlike the other controls. The rows
    // with a length given to std::string need it for the zero byte, where a plain literal would
    // end. U+0085 and U+009F are controls too, though each takes two bytes in UTF-8.
    struct {
        std::string text, quoted;
    } table[] = {
        {std::string("\x01\x1f", 2), "[a control character (U+0001)][a control character (U+001F)]"},
        {std::string("1\0" "2", 3), "1[a control character (U+0000)]2"},
        {"a\rb\nc", "a[a line break (U+000D)]b[a line break (U+000A)]c"},
        {"\x7f\xc2\x85\xc2\x9f", "[a control character (U+007F)][a control character (U+0085)][a control character (U+009F)]"},
        {"1\t2", "1\t2"},
        {"\xc2\xa0" "1", "\xc2\xa0" "1"}, // a no-break space shows as a space
    };
    for (const auto& t : table) EXPECT_EQ(Excerpt(t.text), t.quoted) << t.quoted;
}

TEST(Excerpt, DirectionControlsAreNamed)
{
    // Marks and layout controls are named differently, but both keep their place in the text. In
    // the last row the input has 31 + 3 = 34 characters; the 32nd is the first control, written
    // out in full, because the limit counts characters of the input and not of the bracketed name.
    struct {
        std::string text, quoted;
    } table[] = {
        {"\xe2\x80\xae" "12", "[a layout control (U+202E)]12"},
        {"1\xe2\x80\xaa" "2", "1[a layout control (U+202A)]2"},
        {"1\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "1[a layout control (U+202B)][a layout control (U+202C)][a layout control (U+202D)]"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "[a layout control (U+2066)][a layout control (U+2067)][a layout control (U+2068)][a layout control (U+2069)]"},
        {"\xe2\x80\x8e" "5\xe2\x80\x8f", "[a direction mark (U+200E)]5[a direction mark (U+200F)]"},
        {"\xd8\x9c" "9", "[a direction mark (U+061C)]9"},
        // One character each, where the text is cut.
        {Times(31, "1") + Times(3, "\xe2\x80\xae"), Times(31, "1") + "[a layout control (U+202E)]" + kEllipsis},
    };
    for (const auto& t : table) EXPECT_EQ(Excerpt(t.text), t.quoted) << t.quoted;
}

TEST(NotAFloat, QuotesTheTextAsMessagesDo)
{
    // The third row is numeric up to its very last character, so it is refused only for the "x" at
    // the end, and its message still quotes just "1" and 31 zeros.
    struct {
        std::string text, message;
    } table[] = {
        {"abc", "'abc' is not a valid floating point value"},
        {std::string(1000000, 'a'), "'" + std::string(32, 'a') + kEllipsis + "' is not a valid floating point value"},
        {"1" + std::string(10000000, '0') + "x",
         "'1" + std::string(31, '0') + kEllipsis + "' is not a valid floating point value"},
        {"\xe2\x80\xae" "12", "'[a layout control (U+202E)]12' is not a valid floating point value"},
    };
    for (const auto& t : table) {
        try {
            // The result is dropped because only the throw matters; reaching the next line means
            // the text was taken as a number.
            platform::StrToFloat(t.text);
            ADD_FAILURE() << "accepted " << t.message;
        } catch (const platform::ConversionError& e) {
            EXPECT_EQ(e.what(), t.message);
        }
    }
}

} // namespace
