#pragma once

// The module's one UTF-8 codec. Wide text is UTF-32 on Linux and UTF-16 on
// Windows; both directions handle either.

#include <string>
#include <string_view>

namespace platform {

// Wide text up to its first NUL; lone surrogates and values beyond U+10FFFF
// become U+FFFD. Written in place, so a reused buffer keeps its capacity.
void toUtf8(std::wstring_view in, std::string& out);
// NUL-terminated UTF-8 (nullptr reads as empty); invalid, truncated and
// overlong sequences become U+FFFD. Written in place.
void fromUtf8(const char* in, std::wstring& out);
// The same into fresh strings.
std::string toUtf8(const std::wstring& in);
std::wstring fromUtf8(const char* in);

}  // namespace platform
