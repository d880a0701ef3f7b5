/*
 * Appends code-page bytes to a QString by table lookup; the 256 entries are built through
 * Cp1251ToUtf8 on the first call and reused afterwards.
 */
#include "platform/codepagetext.h"

#include "platform/codepage.h"

#include <array>
#include <string>

namespace platform {
namespace {

// Each byte of the code page is one character of the Basic Multilingual Plane.
const std::array<char16_t, 256>& Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QString c = QString::fromStdString(Cp1251ToUtf8(std::string(1, static_cast<char>(b))));
            t[static_cast<std::size_t>(b)] = c.size() == 1 ? c.front().unicode() : u'\uFFFD';
        }
        return t;
    }();
    return table;
}

} // namespace

void AppendCp1251(QString& out, std::string_view bytes)
{
    const std::array<char16_t, 256>& table = Table();
    const qsizetype from = out.size();
    out.resize(from + static_cast<qsizetype>(bytes.size()));
    // Taken after the resize, which may move the buffer.
    QChar* to = out.data() + from;
    // Where char is signed, byte 0xC0 is -64; the cast makes it index 192.
    for (const char c : bytes) *to++ = QChar(table[static_cast<unsigned char>(c)]);
}

} // namespace platform
