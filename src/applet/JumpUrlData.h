#pragma once

#include <string>

// A jump URL for the container to open ("LaunchYMTJumpURL").
// The proxy credentials go back to the container in this document only.
struct JumpUrlData {
    std::wstring clientId;
    std::wstring redirectURI;
    std::wstring scope;
    std::wstring responseType;
    std::wstring proxyUserName;
    std::wstring proxyPassword;
    std::wstring errorHandlingEnabled = L"false";  // "true" or "false"

    // A page that needs no client or scope: the URL alone, as the redirect
    // URI; the flag keeps its default.
    static JumpUrlData forURL(const std::wstring& url);

    // The `JumpUrlData` document; empty when it cannot be built.
    std::wstring toXML() const;
};
