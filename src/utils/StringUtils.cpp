#include "utils/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <iterator>
#include <locale>
#include <sstream>

#include "platform/Utf8.h"
#include "platform/Uuid.h"
#include "utils/UtilityLog.h"

namespace StringUtils {

bool nativeToUTF8(std::wstring_view in, std::string& out) {
    platform::toUtf8(in, out);
    return true;
}

// Decoding cannot fail short of memory, which raises, so nothing is logged.
bool utf8ToNative(const char* in, std::wstring& out, LoggerObject*) {
    platform::fromUtf8(in, out);
    return true;
}

bool utf8ToNative(const std::string& in, std::wstring& out, LoggerObject* logger) {
    return utf8ToNative(in.c_str(), out, logger);
}

std::string toUTF8String(std::wstring_view in) {
    std::string out;
    if (!nativeToUTF8(in, out)) return std::string();
    return out;
}

std::wstring fromUTF8String(const std::string& in) {
    std::wstring out;
    if (!utf8ToNative(in.c_str(), out)) return std::wstring();
    return out;
}

std::wstring decimalText(std::int64_t value) {
    std::wstring text;
    int64ToWString(value, text);
    return text;
}

bool int64ToWString(std::int64_t value, std::wstring& out) {
    // to_chars knows no locale, so there is never any digit grouping.
    char digits[24];
    char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.assign(digits, end);
    return true;
}

std::int64_t parseUInt64(const std::wstring& text) {
    if (text.empty()) return 0;
    if (text.rfind(L"0x", 0) == 0 || text.rfind(L"0X", 0) == 0) {
        std::wistringstream stream(text);
        stream.imbue(std::locale::classic());
        std::int64_t value = 0;
        stream >> std::hex >> value;
        return stream.fail() ? 0 : value;
    }
    return static_cast<std::int64_t>(std::wcstoll(text.c_str(), nullptr, 10));
}

bool createGUIDString(std::wstring& out) {
    const std::string text = platform::newGuidText();
    out.assign(text.begin(), text.end());  // plain ASCII
    return true;
}

bool utilEncodeDataInBase64(const unsigned char* bytes, std::size_t length, std::string& out) {
    if (bytes == nullptr || length == 0) {
        utilLog(kLogError, L"StringUtils", L"Invalid arguments to utilEncodeDataInBase64");
        return false;
    }
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr std::size_t kLineLength = 76;

    const std::size_t encodedLength = (length + 2) / 3 * 4;
    const std::size_t lineBreaks = (encodedLength - 1) / kLineLength;
    std::string encoded;
    encoded.reserve(encodedLength + 2 * lineBreaks);

    std::size_t onLine = 0;
    auto put = [&](char c) {
        if (onLine == kLineLength) {
            encoded.append("\r\n");
            onLine = 0;
        }
        encoded.push_back(c);
        ++onLine;
    };
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        put(kAlphabet[(group >> 18) & 0x3F]);
        put(kAlphabet[(group >> 12) & 0x3F]);
        put(kAlphabet[(group >> 6) & 0x3F]);
        put(kAlphabet[group & 0x3F]);
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        put(kAlphabet[(group >> 18) & 0x3F]);
        put(kAlphabet[(group >> 12) & 0x3F]);
        put(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        put('=');
    }
    out = std::move(encoded);
    return true;
}

bool urlEncode(std::wstring& text) {
    if (text.empty()) return false;
    std::string utf8;
    if (!nativeToUTF8(text, utf8)) return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= 'a' && byte <= 'z') || byte == '~' || byte == '-' ||
                                byte == '_' || byte == '.';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return utf8ToNative(encoded, text);
}

void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement) {
    if (search.empty()) return;  // would match forever at the same place
    std::size_t position = 0;
    while ((position = text.find(search, position)) != std::wstring::npos) {
        text.replace(position, search.size(), replacement);
        position += replacement.size();
    }
}

std::wstring toUpper(const std::wstring& text) {
    // The C locale's rule, written out so that a process-wide locale change
    // cannot alter ids and keys compared in upper case.
    std::wstring result(text);
    for (wchar_t& c : result) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return result;
}

}  // namespace StringUtils

void splitString(const std::wstring& text, const std::wstring& delimiter,
                 std::vector<std::wstring>& parts) {
    parts.clear();
    if (text.empty()) return;
    if (delimiter.empty()) {  // nothing can end a part
        parts.push_back(text);
        return;
    }
    std::size_t start = 0;
    std::size_t found;
    while ((found = text.find(delimiter, start)) != std::wstring::npos) {
        parts.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    parts.push_back(text.substr(start));
}

std::vector<std::int64_t> parseVersionString(const std::wstring& version) {
    std::vector<std::wstring> parts;
    splitString(version, L".", parts);
    std::vector<std::int64_t> numbers;
    numbers.reserve(parts.size());
    for (const auto& part : parts) numbers.push_back(StringUtils::parseUInt64(part));
    return numbers;
}

int compareVersionStrings(const std::wstring& a, const std::wstring& b) {
    const auto left = parseVersionString(a);
    const auto right = parseVersionString(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
    }
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}
