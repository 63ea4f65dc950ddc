#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LoggerObject;

namespace StringUtils {

// Wide text up to its first NUL to UTF-8. Empty input gives empty output.
bool nativeToUTF8(const std::wstring& in, std::string& out);
// NUL-terminated UTF-8 to wide text; invalid sequences become U+FFFD.
bool utf8ToNative(const char* in, std::wstring& out, LoggerObject* logger = nullptr);
bool utf8ToNative(const std::string& in, std::wstring& out, LoggerObject* logger = nullptr);
// nativeToUTF8 into a fresh string; empty on failure.
std::string toUTF8String(const std::wstring& in);
// utf8ToNative into a fresh string; empty on failure.
std::wstring fromUTF8String(const std::string& in);

bool int64ToWString(std::int64_t value, std::wstring& out);
std::int64_t parseUInt64(const std::wstring& text);
bool createGUIDString(std::wstring& out);
bool utilEncodeDataInBase64(const unsigned char* bytes, std::size_t length, std::string& out);
bool urlEncode(std::wstring& text);
void replaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement);
std::wstring toUpper(const std::wstring& text);

}  // namespace StringUtils

void splitString(const std::wstring& text, const std::wstring& delimiter,
                 std::vector<std::wstring>& parts);
std::vector<std::int64_t> parseVersionString(const std::wstring& version);
int compareVersionStrings(const std::wstring& a, const std::wstring& b);
