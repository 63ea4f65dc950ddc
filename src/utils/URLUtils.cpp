#include "utils/URLUtils.h"

#include "platform/Opener.h"
#include "utils/StringUtils.h"

bool openURLInDefaultBrowser(const std::wstring& url) {
    if (url.empty()) return false;
    if (!platform::isWebURL(StringUtils::toUTF8String(url))) return false;

    std::wstring target = url;
    const std::size_t question = target.find(L'?');
    if (question == std::wstring::npos) {
        target += L'?';
    } else if (question + 1 != target.size()) {
        target += L'&';
    }
    target += L"mv=product&mv2=wexo";

    // Whether the desktop managed to open it is not reported back.
    platform::openWithDefaultApplication(StringUtils::toUTF8String(target));
    return true;
}
