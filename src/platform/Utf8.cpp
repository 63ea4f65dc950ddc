#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace platform {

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

void toUtf8(std::wstring_view in, std::string& out) {
    // Every message crosses this conversion several times. Nearly all of it
    // is ASCII without NUL, which one plain pass narrows; anything else is
    // counted exactly and written once. Either way the output is written in
    // place, so a caller's reused buffer keeps its capacity.
    if (narrowAscii(in.data(), in.size(), out)) return;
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
}

void fromUtf8(const char* in, std::wstring& out) {
    if (in == nullptr) {
        out.clear();
        return;
    }
    // No more wide characters than bytes: the output is sized once, written
    // in place and cut to what was written.
    const std::size_t bytes = std::char_traits<char>::length(in);
    if (widenAscii(in, bytes, out)) return;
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
}

std::string toUtf8(const std::wstring& in) {
    std::string out;
    toUtf8(std::wstring_view(in), out);
    return out;
}

std::wstring fromUtf8(const char* in) {
    std::wstring out;
    fromUtf8(in, out);
    return out;
}

}  // namespace platform
