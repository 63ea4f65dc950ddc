#include "utils/XmlTextWriter.h"

#include <charconv>
#include <cwchar>

#include "utils/XMLParser.h"

namespace {

// The wide units of the character at i that the tree keeps as it is: 1, or
// 2 for a pair of 16-bit halves; 0 for a NUL (the tree's text ends there),
// a lone half or what is beyond Unicode.
std::size_t characterLength(std::wstring_view value, std::size_t i) {
    const auto u = static_cast<std::uint32_t>(value[i]);
    if (u == 0 || u > 0x10FFFF) return 0;
    if (u < 0xD800 || u > 0xDFFF) return 1;
    const bool pair = sizeof(wchar_t) == 2 && u <= 0xDBFF && i + 1 < value.size() &&
                      static_cast<std::uint32_t>(value[i + 1]) >= 0xDC00 &&
                      static_cast<std::uint32_t>(value[i + 1]) <= 0xDFFF;
    return pair ? 2 : 0;
}

}  // namespace

XmlTextWriter::XmlTextWriter(std::wstring_view rootName) {
    if (!XMLParser::isAsciiName(rootName)) {
        giveUp();
        return;
    }
    // Enough for every hot document without growing.
    out_.reserve(512);
    startElement(rootName);
    root_.id = open_[0].id;
}

bool XmlTextWriter::giveUp() {
    complete_ = false;
    return false;
}

bool XmlTextWriter::writable(std::wstring_view value) {
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t length = characterLength(value, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void XmlTextWriter::startElement(std::wstring_view name) {
    out_.push_back(L'<');
    open_[depth_++] = {nextId_++, out_.size(), name.size()};
    out_.append(name.data(), name.size());
    tagPending_ = true;
}

void XmlTextWriter::closeTop() {
    const Open element = open_[--depth_];
    if (tagPending_) {
        out_.append(L"/>", 2);
    } else {
        const std::size_t at = out_.size();
        out_.resize(at + element.nameLength + 3);
        wchar_t* end = out_.data() + at;
        end[0] = L'<';
        end[1] = L'/';
        std::wmemcpy(end + 2, out_.data() + element.nameBegin, element.nameLength);
        end[element.nameLength + 2] = L'>';
    }
    tagPending_ = false;
}

bool XmlTextWriter::appendEscaped(std::wstring_view value) {
    const wchar_t* const text = value.data();
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = text[i];
        // Most characters are written as they are.
        if (c >= 0x20 && c < 0xD800 && c != L'&' && c != L'<' && c != L'>') continue;
        const wchar_t* escape = nullptr;
        std::size_t escapeLength = 0;
        wchar_t reference[5];
        if (c == L'&') {
            escape = L"&amp;";
            escapeLength = 5;
        } else if (c == L'<') {
            escape = L"&lt;";
            escapeLength = 4;
        } else if (c == L'>') {
            escape = L"&gt;";
            escapeLength = 4;
        } else if (c == L'\t' || c == L'\n' || c == L'\r') {
            continue;
        } else if (c > 0 && c < 0x20) {
            reference[0] = L'&';
            reference[1] = L'#';
            reference[2] = static_cast<wchar_t>(L'0' + c / 10);
            reference[3] = static_cast<wchar_t>(L'0' + c % 10);
            reference[4] = L';';
            escape = reference;
            escapeLength = 5;
        } else if (const std::size_t length = characterLength(value, i); length > 0) {
            i += length - 1;
            continue;
        } else {
            return false;
        }
        out_.append(text + run, i - run);
        out_.append(escape, escapeLength);
        run = i + 1;
    }
    out_.append(text + run, value.size() - run);
    return true;
}

bool XmlTextWriter::add(std::wstring_view name, std::wstring_view value, const Element& parent,
                        Element& appended) {
    if (!complete_) return false;
    if (!XMLParser::isAsciiName(name)) return giveUp();
    while (depth_ > 0 && open_[depth_ - 1].id != parent.id) closeTop();
    if (depth_ == 0 || depth_ == kMaxDepth) return giveUp();
    if (tagPending_) out_.push_back(L'>');
    startElement(name);
    if (!value.empty()) {
        out_.push_back(L'>');
        tagPending_ = false;
        if (!appendEscaped(value)) return giveUp();
    }
    appended.id = open_[depth_ - 1].id;
    return true;
}

bool XmlTextWriter::addInt(std::wstring_view name, long long value) {
    // Written on the stack rather than through StringUtils::decimalText: the
    // counts of every progress message come here, and a string for each
    // shows in the benchmark.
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
