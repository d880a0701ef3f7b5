#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <new>
#include <stdexcept>

namespace platform {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("No conversion from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; on a character it cannot convert, calls
    // onInvalid(out) and skips one input byte, or stops when it returns false.
    template <class OnInvalid>
    bool Convert(std::string_view in, std::string& out, OnInvalid onInvalid)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[256];
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int error = errno; // before the append, which may allocate
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (error == E2BIG) continue;
            if (!onInvalid(out)) return false;
            ++src; // EILSEQ or EINVAL: past the byte that stopped it
            --srcLeft;
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& ToCp1251()
{
    static Converter c("CP1251", "UTF-8");
    return c;
}

Converter& FromCp1251()
{
    static Converter c("UTF-8", "CP1251");
    return c;
}

} // namespace

std::optional<std::string> Utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    if (!ToCp1251().Convert(utf8, out, [](std::string&) { return false; })) return std::nullopt;
    return out;
}

std::string Cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    FromCp1251().Convert(bytes, out, [](std::string& o) {
        o += "\xEF\xBF\xBD";
        return true;
    });
    return out;
}

} // namespace platform
