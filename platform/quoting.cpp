#include "platform/quoting.h"

#include <cstdio>

namespace platform {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

const char* InvisibleName(char32_t cp)
{
    switch (cp) {
    case 0x09: return "a tab";
    case 0x0A: case 0x0D: return "a line break";
    case 0xA0: return "a no-break space";
    case 0xAD: return "a soft hyphen";
    case 0x061C: return "a direction mark";
    case 0x2007: return "a figure space";
    case 0x2009: return "a thin space";
    case 0x200B: return "a zero-width space";
    case 0x200C: case 0x200D: return "a zero-width joiner";
    case 0x200E: case 0x200F: return "a direction mark";
    case 0x202F: return "a narrow no-break space";
    case 0x2060: return "a word joiner";
    case 0x3000: return "an ideographic space";
    case 0xFEFF: return "a byte order mark";
    case 0xFFFD: return "a byte that is no character";
    default: break;
    }
    // The ranges catch what the switch left over, so a tab keeps its own name although it lies
    // below 0x20.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return "a control character";
    if (cp >= 0x2000 && cp <= 0x200A) return "a space";
    if ((cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return "a layout control";
    return nullptr;
}

std::string CodeName(char32_t cp)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
    return buffer;
}

bool IsDirectionControl(char32_t cp)
{
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E)
           || (cp >= 0x2066 && cp <= 0x2069);
}

// The caller must keep p below text.size(), since the lead byte is read unchecked. For E2 82 AC
// the length is 3, the mask 0x7F >> 3 leaves 2 from the lead, and two steps of six bits give 0x82,
// then 0x20AC.
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t p)
{
    const auto lead = static_cast<unsigned char>(text[p]);
    // Length 0 marks a stray continuation byte, 0x80 to 0xBF.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || p + length > text.size()) return {0xFFFD, 1};
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[p + i]);
        if (!IsContinuation(c)) return {0xFFFD, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, length};
}

std::string Excerpt(std::string_view text)
{
    std::string out;
    std::size_t p = 0;
    for (std::size_t shown = 0; p < text.size() && shown < kQuotedChars; ++shown) {
        const auto [cp, length] = CodePointAt(text, p);
        // Control characters show as nothing, or break the message's lines.
        const bool control = (cp < 0x20 && cp != 0x09) || (cp >= 0x7F && cp < 0xA0);
        if (IsDirectionControl(cp) || control) {
            out += '[';
            out += InvisibleName(cp);
            out += " (";
            out += CodeName(cp);
            out += ")]";
        } else {
            out.append(text.substr(p, length));
        }
        p += length;
    }
    if (p < text.size()) out += "\xE2\x80\xA6"; // …
    return out;
}

} // namespace platform
