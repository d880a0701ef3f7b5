/*
 * Composes the error messages at construction. FloatError keeps the fault beside its text, so that
 * a handler can test the kind without parsing the message.
 */
#include "platform/errors.h"

#include "platform/quoting.h"

namespace platform {

const char* FloatFaultMessage(FloatFault fault) noexcept
{
    switch (fault) {
    case FloatFault::Overflow: return "Floating point overflow";
    case FloatFault::DivisionByZero: return "Floating point division by zero";
    case FloatFault::InvalidOperation: return "Invalid floating point operation";
    }
    // Reached only by a value that is none of the enumerators; the caller still gets a string.
    return "Invalid floating point operation";
}

FloatError::FloatError(FloatFault fault) : Error(FloatFaultMessage(fault)), fault_(fault) {}

FloatError::FloatError(FloatFault fault, const std::string& where)
    : Error(where + ": " + FloatFaultMessage(fault)), fault_(fault)
{
}

ConversionError NotAFloat(const std::string& text)
{
    return ConversionError("'" + Excerpt(text) + "' is not a valid floating point value");
}

} // namespace platform
