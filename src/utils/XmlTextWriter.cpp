#include "utils/XmlTextWriter.h"

#include <charconv>
#include <cwchar>

namespace {

bool isNameCharacter(wchar_t c, bool first) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L':' ||
           (!first && ((c >= L'0' && c <= L'9') || c == L'-' || c == L'.'));
}

bool isAsciiName(std::wstring_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!isNameCharacter(name[i], i == 0)) return false;
    }
    return true;
}

// Characters the tree's text escapes, and those it writes as they are.
bool needsEscape(wchar_t c) {
    return c == L'&' || c == L'<' || c == L'>' ||
           (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r');
}

}  // namespace

XmlTextWriter::XmlTextWriter(std::wstring_view rootName) {
    if (!isAsciiName(rootName)) {
        giveUp();
        return;
    }
    out_.reserve(256);
    startElement(rootName);
    root_.id = open_[0].id;
}

bool XmlTextWriter::giveUp() {
    complete_ = false;
    return false;
}

bool XmlTextWriter::writable(std::wstring_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto u = static_cast<std::uint32_t>(value[i]);
        // The tree's text ends at a NUL.
        if (u == 0 || u > 0x10FFFF) return false;
        if (u >= 0xD800 && u <= 0xDFFF) {
            // Only a whole pair of 16-bit halves is a character.
            const bool pair = sizeof(wchar_t) == 2 && u <= 0xDBFF && i + 1 < value.size() &&
                              static_cast<std::uint32_t>(value[i + 1]) >= 0xDC00 &&
                              static_cast<std::uint32_t>(value[i + 1]) <= 0xDFFF;
            if (!pair) return false;
            ++i;
        }
    }
    return true;
}

void XmlTextWriter::startElement(std::wstring_view name) {
    out_ += L'<';
    open_[depth_++] = {nextId_++, out_.size(), name.size()};
    out_ += name;
    tagPending_ = true;
}

void XmlTextWriter::closeTop() {
    const Open element = open_[--depth_];
    if (tagPending_) {
        out_ += L"/>";
    } else {
        out_ += L"</";
        const std::size_t at = out_.size();
        out_.resize(at + element.nameLength);
        std::wmemcpy(out_.data() + at, out_.data() + element.nameBegin, element.nameLength);
        out_ += L'>';
    }
    tagPending_ = false;
}

void XmlTextWriter::appendEscaped(std::wstring_view value) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        if (!needsEscape(c)) continue;
        out_.append(value.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case L'&':
                out_ += L"&amp;";
                break;
            case L'<':
                out_ += L"&lt;";
                break;
            case L'>':
                out_ += L"&gt;";
                break;
            default: {
                const wchar_t reference[] = {L'&', L'#', static_cast<wchar_t>(L'0' + c / 10),
                                             static_cast<wchar_t>(L'0' + c % 10), L';'};
                out_.append(reference, 5);
            }
        }
    }
    out_.append(value.data() + run, value.size() - run);
}

bool XmlTextWriter::add(std::wstring_view name, std::wstring_view value, const Element& parent,
                        Element& appended) {
    if (!complete_) return false;
    if (!isAsciiName(name) || !writable(value)) return giveUp();
    while (depth_ > 0 && open_[depth_ - 1].id != parent.id) closeTop();
    if (depth_ == 0 || depth_ == kMaxDepth) return giveUp();
    if (tagPending_) out_ += L'>';
    startElement(name);
    if (!value.empty()) {
        out_ += L'>';
        tagPending_ = false;
        appendEscaped(value);
    }
    appended.id = open_[depth_ - 1].id;
    return true;
}

bool XmlTextWriter::addInt(std::wstring_view name, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    wchar_t wide[24];
    const std::size_t length = static_cast<std::size_t>(end - digits);
    for (std::size_t i = 0; i < length; ++i) wide[i] = static_cast<wchar_t>(digits[i]);
    return add(name, std::wstring_view(wide, length));
}

std::wstring XmlTextWriter::text() {
    if (!complete_) return std::wstring();
    while (depth_ > 0) closeTop();
    // The text is handed over once; the writer is spent.
    complete_ = false;
    return std::move(out_);
}
