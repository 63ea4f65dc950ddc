#include "host/SecretMask.h"

#include <algorithm>
#include <cwctype>

namespace hub {

namespace {

struct Span {
    std::size_t begin;
    std::size_t end;
};

constexpr std::wstring_view kSecretWords[] = {L"password", L"passwd", L"pwd", L"token", L"secret"};
// Shorter known values would mask ordinary words.
constexpr std::size_t kShortestKnownSecret = 3;

bool isNameChar(wchar_t c) {
    return std::iswalnum(static_cast<wint_t>(c)) || c == L'_' || c == L'-' || c == L'.' ||
           c == L':';
}

bool startsWith(std::wstring_view text, std::size_t at, std::wstring_view prefix) {
    return text.size() >= at && text.substr(at).starts_with(prefix);
}

// The length of a tag opener ("<" or its escaped form) at the position, or 0.
std::size_t openerAt(std::wstring_view text, std::size_t i) {
    if (text[i] == L'<') return 1;
    if (startsWith(text, i, L"&lt;")) return 4;
    return 0;
}

std::size_t closerAt(std::wstring_view text, std::size_t i) {
    if (text[i] == L'>') return 1;
    if (startsWith(text, i, L"&gt;")) return 4;
    return 0;
}

std::size_t nextOpener(std::wstring_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (openerAt(text, i)) return i;
    }
    return text.size();
}

// <name ...>secret</name>, also in the entity-escaped form.
void elementSpans(std::wstring_view text, std::vector<Span>& spans) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t open = openerAt(text, i);
        if (!open) continue;
        const std::size_t nameBegin = i + open;
        if (nameBegin >= n || text[nameBegin] == L'/' || text[nameBegin] == L'!' ||
            text[nameBegin] == L'?') {
            continue;
        }
        std::size_t nameEnd = nameBegin;
        while (nameEnd < n && isNameChar(text[nameEnd])) ++nameEnd;
        if (nameEnd == nameBegin) continue;
        const std::wstring_view name = text.substr(nameBegin, nameEnd - nameBegin);
        if (!isSecretName(name)) continue;
        std::size_t tagEnd = nameEnd;
        std::size_t close = 0;
        while (tagEnd < n && !(close = closerAt(text, tagEnd))) ++tagEnd;
        if (!close || text[tagEnd - 1] == L'/') continue;
        const std::size_t contentBegin = tagEnd + close;
        std::wstring plainEnd = L"</";
        plainEnd += name;
        std::wstring escapedEnd = L"&lt;/";
        escapedEnd += name;
        std::size_t contentEnd =
            std::min(text.find(plainEnd, contentBegin), text.find(escapedEnd, contentBegin));
        // A cut-off text (a truncated log line) still hides what follows.
        if (contentEnd == std::wstring_view::npos) contentEnd = nextOpener(text, contentBegin);
        if (contentEnd > contentBegin) spans.push_back({contentBegin, contentEnd});
        i = contentEnd > i ? contentEnd - 1 : i;
    }
}

// The bare or quoted name that ends just before position end (spaces skipped).
std::wstring_view nameBefore(std::wstring_view text, std::size_t end) {
    std::size_t e = end;
    while (e > 0 && std::iswspace(static_cast<wint_t>(text[e - 1]))) --e;
    if (e > 0 && text[e - 1] == L'"') {
        // A quoted JSON member name, possibly escaped inside a string.
        std::size_t q = e - 1;
        if (q > 0 && text[q - 1] == L'\\') --q;
        std::size_t b = q;
        while (b > 0 && text[b - 1] != L'"') --b;
        if (b == 0) return {};
        std::size_t nameBegin = b;
        std::size_t nameEnd = q;
        return text.substr(nameBegin, nameEnd - nameBegin);
    }
    std::size_t b = e;
    while (b > 0 && isNameChar(text[b - 1])) --b;
    return text.substr(b, e - b);
}

// The value that starts at or after position from (spaces skipped): quoted,
// escaped-quoted or bare.
bool valueAfter(std::wstring_view text, std::size_t from, Span& span) {
    const std::size_t n = text.size();
    std::size_t v = from;
    while (v < n && std::iswspace(static_cast<wint_t>(text[v]))) ++v;
    if (v >= n) return false;
    auto quoted = [&](std::size_t begin, std::wstring_view closing) {
        std::size_t end = text.find(closing, begin);
        span = {begin, end == std::wstring_view::npos ? n : end};
        return span.end > span.begin;
    };
    if (text[v] == L'"' || text[v] == L'\'') {
        // Skip escaped quotes inside a JSON string.
        std::size_t e = v + 1;
        while (e < n && !(text[e] == text[v] && text[e - 1] != L'\\')) ++e;
        span = {v + 1, e};
        return span.end > span.begin;
    }
    if (startsWith(text, v, L"&quot;")) return quoted(v + 6, L"&quot;");
    if (startsWith(text, v, L"\\\"")) return quoted(v + 2, L"\\\"");
    std::size_t e = v;
    while (e < n && !std::iswspace(static_cast<wint_t>(text[e])) && text[e] != L'&' &&
           text[e] != L'<' && text[e] != L'"' && text[e] != L'\'' && text[e] != L',' &&
           text[e] != L';' && text[e] != L'}' && text[e] != L']') {
        ++e;
    }
    span = {v, e};
    return e > v;
}

// name="secret", "name": "secret", name=secret, name: secret.
void pairSpans(std::wstring_view text, std::vector<Span>& spans) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'=' && text[i] != L':') continue;
        const std::wstring_view name = nameBefore(text, i);
        if (name.empty() || !isSecretName(name)) continue;
        Span span{};
        if (valueAfter(text, i + 1, span)) spans.push_back(span);
    }
}

void knownSpans(std::wstring_view text, const std::vector<std::wstring>& known,
                std::vector<Span>& spans) {
    for (const std::wstring& secret : known) {
        if (secret.size() < kShortestKnownSecret || secret == kMaskedSecret) continue;
        for (std::size_t at = text.find(secret); at != std::wstring_view::npos;
             at = text.find(secret, at + secret.size())) {
            spans.push_back({at, at + secret.size()});
        }
    }
}

// A flag or a count under a secret-sounding name ("isTokenValid": "true") is
// masked where it stands, but hiding every "true" elsewhere would hide the
// conversation.
bool worthRemembering(const std::wstring& value) {
    if (value.size() < kShortestKnownSecret || value == kMaskedSecret) return false;
    if (value == L"true" || value == L"false" || value == L"null") return false;
    return !std::all_of(value.begin(), value.end(),
                        [](wchar_t c) { return std::iswdigit(static_cast<wint_t>(c)); });
}

std::vector<Span> secretSpans(std::wstring_view text) {
    std::vector<Span> spans;
    elementSpans(text, spans);
    pairSpans(text, spans);
    return spans;
}

}  // namespace

bool isSecretName(std::wstring_view name) {
    std::wstring lower(name);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return std::any_of(
        std::begin(kSecretWords), std::end(kSecretWords),
        [&](std::wstring_view word) { return lower.find(word) != std::wstring::npos; });
}

std::wstring maskSecrets(std::wstring_view text, const std::vector<std::wstring>& knownSecrets) {
    std::vector<Span> spans = secretSpans(text);
    knownSpans(text, knownSecrets, spans);
    if (spans.empty()) return std::wstring(text);
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::wstring out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < spans.size();) {
        Span merged = spans[i];
        for (++i; i < spans.size() && spans[i].begin <= merged.end; ++i) {
            merged.end = std::max(merged.end, spans[i].end);
        }
        if (merged.begin < at) merged.begin = at;
        out.append(text.substr(at, merged.begin - at));
        out.append(kMaskedSecret);
        at = merged.end;
    }
    out.append(text.substr(at));
    return out;
}

void collectSecrets(std::wstring_view text, std::vector<std::wstring>& secrets) {
    for (const Span& span : secretSpans(text)) {
        std::wstring value(text.substr(span.begin, span.end - span.begin));
        if (!worthRemembering(value)) continue;
        if (std::find(secrets.begin(), secrets.end(), value) == secrets.end())
            secrets.push_back(std::move(value));
    }
}

}  // namespace hub
