#include "data/KOVDBInterface.h"

#include "applet/Logging.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"KOVDBInterface";

}  // namespace

KOVDBInterface::KOVDBInterface(int busyTimeoutMs) {
    const int code = kovDbCreateSession(0, &handle_, busyTimeoutMs);
    if (code != kKovSuccess) {
        hostLog(kLogSevere, kComponent, L"", L"kovDbCreateSession returned error = %d", code);
        handle_ = nullptr;
    }
}

KOVDBInterface::~KOVDBInterface() {
    if (handle_ != nullptr) kovDbDestroySession(handle_);
}

int KOVDBInterface::platformToBitness(const std::wstring& platform) {
    const std::wstring name = StringUtils::toUpper(platform);
    return name == L"WIN32" || name == L"OSX10" || name == L"OSX" ? 0 : 1;
}

std::vector<std::wstring> KOVDBInterface::getProductInstalledVersions(
    const std::wstring& productCode, const std::wstring& language, const std::wstring& platform) {
    std::vector<std::wstring> versions;
    if (handle_ == nullptr) return versions;
    const std::string code = StringUtils::toUTF8String(productCode);
    const std::string filter = StringUtils::toUTF8String(language);
    const char* list = nullptr;
    const int result = kovDbGetProductInstalledVersions(
        handle_, code.c_str(), platformToBitness(platform), filter.c_str(), &list);
    if (result != kKovSuccess) {
        if (result != kKovNotFound) {
            hostLog(kLogSevere, kComponent, L"",
                    L"kovDbGetProductInstalledVersions returned error = %d", result);
        }
        return versions;
    }
    splitString(StringUtils::fromUTF8String(list != nullptr ? list : ""), L",", versions);
    if (versions.empty()) versions.emplace_back();
    return versions;
}

std::wstring KOVDBInterface::getProductBuildVersion(const std::wstring& productCode,
                                                    const std::wstring& version,
                                                    const std::wstring& platform) {
    if (handle_ == nullptr) return L"";
    const std::string code = StringUtils::toUTF8String(productCode);
    const std::string productVersion = StringUtils::toUTF8String(version);
    const char* build = nullptr;
    const int result = kovDbGetProductBuildVersion(handle_, code.c_str(), productVersion.c_str(),
                                                   platformToBitness(platform), &build);
    if (result != kKovSuccess) {
        hostLog(kLogSevere, kComponent, L"", L"kovDbGetProductBuildVersion returned error = %d",
                result);
        return L"";
    }
    return build != nullptr ? StringUtils::fromUTF8String(build) : L"";
}
