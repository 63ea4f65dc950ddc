#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LoggerObject;

namespace StringUtils {

// Wide text up to its first NUL to UTF-8. Empty input gives empty output.
bool nativeToUTF8(std::wstring_view in, std::string& out);
// NUL-terminated UTF-8 to wide text; invalid sequences become U+FFFD.
bool utf8ToNative(const char* in, std::wstring& out, LoggerObject* logger = nullptr);
bool utf8ToNative(const std::string& in, std::wstring& out, LoggerObject* logger = nullptr);
// nativeToUTF8 into a fresh string; empty on failure.
std::string toUTF8String(std::wstring_view in);
// utf8ToNative into a fresh string; empty on failure.
std::wstring fromUTF8String(const std::string& in);

bool int64ToWString(std::int64_t value, std::wstring& out);
// Plain decimal digits: integer conversions know no locale.
std::wstring decimalText(std::int64_t value);
// "0x"/"0X" at the start reads hexadecimal (0 when it does not parse);
// otherwise decimal as wcstoll reads it, saturating. Signed despite the name.
std::int64_t parseUInt64(const std::wstring& text);
// A new random GUID in registry form, braces included: the requestid of requests.
bool createGUIDString(std::wstring& out);
// Standard base64 with "=" padding and CR LF after every 76 characters
// (none after the last line); false for no input.
bool utilEncodeDataInBase64(const unsigned char* bytes, std::size_t length, std::string& out);
// Percent-encodes every UTF-8 byte except letters, digits and "~-_."; false
// for an empty text.
bool urlEncode(std::wstring& text);
// Left to right; inserted text is not searched again.
void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement);
// Only a to z change.
std::wstring toUpper(const std::wstring& text);

}  // namespace StringUtils

// Clears parts first; a trailing delimiter gives a final empty part, an empty
// text no part at all.
void splitString(const std::wstring& text, const std::wstring& delimiter,
                 std::vector<std::wstring>& parts);
// The "."-separated parts, each through parseUInt64 (so "a" reads as 0).
std::vector<std::int64_t> parseVersionString(const std::wstring& version);
// -1, 0 or 1; with equal common parts the longer version is the greater ("1.0" > "1").
int compareVersionStrings(const std::wstring& a, const std::wstring& b);
