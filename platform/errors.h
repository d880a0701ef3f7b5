#pragma once
// The errors the programs raise. Each carries the message the user sees in
// the error box; the box adds the closing full stop where one is missing.

#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A text that is not a number.
class ConversionError : public Error {
public:
    using Error::Error;
};

enum class FloatFault { Overflow, DivisionByZero, InvalidOperation };

// Overflow, division by zero or an invalid operation in floating-point work.
class FloatError : public Error {
public:
    explicit FloatError(FloatFault fault);
    // "where: " before the fault's own message.
    FloatError(FloatFault fault, const std::string& where);
    FloatFault Fault() const noexcept { return fault_; }

private:
    FloatFault fault_;
};

const char* FloatFaultMessage(FloatFault fault) noexcept;

// "'text' is not a valid floating point value", the text quoted as Excerpt does.
ConversionError NotAFloat(const std::string& text);

} // namespace platform
