#include "utils/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <iterator>
#include <locale>
#include <sstream>

#include "applet/Logging.h"
#include "platform/Uuid.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

char* encodeUtf8(char* dst, char32_t cp) {
    if (cp < 0x80) {
        *dst++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *dst++ = static_cast<char>(0xC0 | (cp >> 6));
        *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *dst++ = static_cast<char>(0xE0 | (cp >> 12));
        *dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *dst++ = static_cast<char>(0xF0 | (cp >> 18));
        *dst++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return dst;
}

wchar_t* appendWide(wchar_t* dst, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *dst++ = static_cast<wchar_t>(0xD800 + (cp >> 10));
            *dst++ = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return dst;
        }
    }
    *dst++ = static_cast<wchar_t>(cp);
    return dst;
}

bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// GCC's default cost model at -O2 leaves these loops scalar; they are the
// inner loops of every message, and vectorised they run several times faster.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

// The common case of both conversions: every character is ASCII (and, for
// wide text, none is NUL), so each one maps to one unit. The loops have no
// early exit, so that the compiler can vectorise them; they answer false
// when the text needs the full conversion.
bool narrowAscii(const wchar_t* __restrict src, std::size_t length, std::string& out) {
    out.resize(length);
    char* __restrict dst = out.data();
    std::uint32_t seen = 0;
    std::uint32_t lowest = 1;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint32_t>(src[i]);
        seen |= c;
        lowest = std::min(lowest, c);
        dst[i] = static_cast<char>(c);
    }
    return seen < 0x80 && lowest != 0;
}

bool widenAscii(const char* __restrict src, std::size_t length, std::wstring& out) {
    out.resize(length);
    wchar_t* __restrict dst = out.data();
    unsigned seen = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        seen |= c;
        dst[i] = static_cast<wchar_t>(c);
    }
    return seen < 0x80;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

}  // namespace

namespace StringUtils {

bool nativeToUTF8(std::wstring_view in, std::string& out) {
    // Every message crosses this conversion several times. Nearly all of it
    // is ASCII without NUL, which one plain pass narrows; anything else is
    // counted exactly and written once. Either way the output is written in
    // place, so a caller's reused buffer keeps its capacity.
    if (narrowAscii(in.data(), in.size(), out)) return true;
    const std::size_t length = std::min(in.find(L'\0'), in.size());
    const wchar_t* src = in.data();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = static_cast<char32_t>(src[i]);
        if (cp < 0x80) {
            ++bytes;
            continue;
        }
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
                const char32_t low = static_cast<char32_t>(src[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    bytes += 4;
                    ++i;
                    continue;
                }
            }
        }
        if (isSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
        bytes += cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    out.resize(bytes);
    char* dst = out.data();
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = static_cast<char32_t>(src[i]);
        if (cp < 0x80) {
            *dst++ = static_cast<char>(cp);
            continue;
        }
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
                const char32_t low = static_cast<char32_t>(src[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (isSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
        dst = encodeUtf8(dst, cp);
    }
    return true;
}

bool utf8ToNative(const char* in, std::wstring& out, LoggerObject* logger) {
    (void)logger;  // decoding cannot fail short of memory, which raises
    if (in == nullptr) {
        out.clear();
        return true;
    }
    // No more wide characters than bytes: the output is sized once, written
    // in place and cut to what was written.
    const std::size_t bytes = std::char_traits<char>::length(in);
    if (widenAscii(in, bytes, out)) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    out.resize(bytes);
    wchar_t* const begin = out.data();
    wchar_t* dst = begin;
    while (*p) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *dst++ = static_cast<wchar_t>(b);
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            *dst++ = static_cast<wchar_t>(kReplacement);
            ++p;
            continue;
        }
        ++p;
        int taken = 0;
        while (taken < extra && (*p & 0xC0) == 0x80) {
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
            ++taken;
        }
        const bool overlong =
            (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (taken < extra || overlong || isSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
        dst = appendWide(dst, cp);
    }
    out.resize(static_cast<std::size_t>(dst - begin));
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
