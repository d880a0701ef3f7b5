#pragma once
// Text in the system's Cyrillic single-byte code page (Windows-1251),
// converted with the C library's iconv.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to code-page bytes; nothing when a character has no place there.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// Code-page bytes to UTF-8. The one byte the code page leaves undefined
// (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

} // namespace platform
