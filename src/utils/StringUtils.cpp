#include "utils/StringUtils.h"

#include "applet/Logging.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void appendWide(std::wstring& out, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace

namespace StringUtils {

bool nativeToUTF8(const std::wstring& in, std::string& out) {
    std::string result;
    result.reserve(in.size());
    for (std::size_t i = 0; i < in.size() && in[i] != L'\0'; ++i) {
        char32_t cp = static_cast<char32_t>(in[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size()) {
                const char32_t low = static_cast<char32_t>(in[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (isSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
        appendUtf8(result, cp);
    }
    out = std::move(result);
    return true;
}

bool utf8ToNative(const char* in, std::wstring& out, LoggerObject* logger) {
    (void)logger;  // decoding cannot fail short of memory, which raises
    std::wstring result;
    if (in == nullptr) {
        out.clear();
        return true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    while (*p) {
        const unsigned char b = *p;
        int extra;
        char32_t cp;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            appendWide(result, kReplacement);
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
        const bool overlong = (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
                              (extra == 3 && cp < 0x10000);
        if (taken < extra || overlong || isSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
        appendWide(result, cp);
    }
    out = std::move(result);
    return true;
}

bool utf8ToNative(const std::string& in, std::wstring& out, LoggerObject* logger) {
    return utf8ToNative(in.c_str(), out, logger);
}

std::string toUTF8String(const std::wstring& in) {
    std::string out;
    if (!nativeToUTF8(in, out)) return std::string();
    return out;
}

std::wstring fromUTF8String(const std::string& in) {
    std::wstring out;
    if (!utf8ToNative(in.c_str(), out)) return std::wstring();
    return out;
}

}  // namespace StringUtils
