#pragma once
// How a message quotes a text the user typed: short enough for a dialog,
// and with nothing in it that reorders the message around it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// At most this many characters of a text are quoted; more ends in "…".
inline constexpr std::size_t kQuotedChars = 32;

// What a character that shows as nothing, or as a plain space, is ("a
// no-break space"); nullptr for a character that shows as itself.
const char* InvisibleName(char32_t cp);

// "U+00A0".
std::string CodeName(char32_t cp);

// Marks and embeddings that change the direction of the text around them.
bool IsDirectionControl(char32_t cp);

// The code point at byte p of UTF-8 text and the bytes it takes; a byte that
// starts no well-formed character is U+FFFD taking one byte.
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t p);

// The UTF-8 text as a message quotes it, without the quotation marks: its
// first kQuotedChars characters and "…" when there are more, each direction
// control and each control character but the tab named in brackets ("[a
// layout control (U+202E)]", "[a control character (U+0001)]"). A short text
// without such characters comes back as it is.
std::string Excerpt(std::string_view text);

} // namespace platform
