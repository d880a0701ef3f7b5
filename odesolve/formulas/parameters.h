#pragma once
// A typed system's named constants as the Equations tab holds them: texts in
// the locale's number format, read when a run starts.

#include <string>
#include <vector>

inline constexpr int kMaxParameters = 10;

struct ParameterTexts {
    std::string Name;  // letters, digits and "_", starting with a letter
    std::string Value; // what the value box shows
    std::string From;  // the slider's range
    std::string To;
    bool operator==(const ParameterTexts&) const = default;
};

using TParameterTexts = std::vector<ParameterTexts>; // in row order, at most kMaxParameters
