// The system's text read from any bytes: either refused with platform::Error
// or read into a setup that, written and read again, comes back exactly and
// writes the same text again.
#include "odesolve/run/system_text.h"

#include "platform/errors.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace odesolve;

namespace {

const char* const kSeparators[] = {".", ",", "\xd9\xab"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string sep = kSeparators[data[0] % 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    SystemSetup setup;
    try {
        setup = ReadSystemText(text, sep);
    } catch (const platform::Error&) {
        return 0;
    }
    const std::string written = SystemText(setup, sep);
    SystemSetup back;
    try {
        back = ReadSystemText(written, sep);
    } catch (const platform::Error&) {
        std::abort(); // its own text refused
    }
    if (!(back == setup) || SystemText(back, sep) != written) std::abort();
    return 0;
}
