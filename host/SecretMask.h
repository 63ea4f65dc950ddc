#pragma once

// Keeps secrets out of what the hub prints: proxy passwords and tokens in
// payloads and log lines are replaced with "***".

#include <string>
#include <string_view>
#include <vector>

namespace hub {

inline constexpr const wchar_t* kMaskedSecret = L"***";

// True for names of fields that hold a secret: any name containing
// "password", "passwd", "token" or "secret", in any case
// ("proxy-password", "proxyPassword", "access_token", ...).
bool isSecretName(std::wstring_view name);

// The text with the value of every secret field masked: XML elements (also
// entity-escaped ones), XML attributes, JSON members and name=value pairs.
// Every occurrence of a known secret value is masked as well, so a secret
// that leaks into some other text does not show either.
std::wstring maskSecrets(std::wstring_view text,
                         const std::vector<std::wstring>& knownSecrets = {});

// Appends the values of the secret fields found in the text (non-empty,
// not yet listed) to the list.
void collectSecrets(std::wstring_view text, std::vector<std::wstring>& secrets);

}  // namespace hub
