#pragma once
// Code-page bytes straight into a QString: a long listing converted through
// UTF-8 would be built twice over.

#include <QString>

#include <string_view>

namespace platform {

// Appends the bytes as Cp1251ToUtf8 reads them (0x98 becomes U+FFFD).
void AppendCp1251(QString& out, std::string_view bytes);

} // namespace platform
