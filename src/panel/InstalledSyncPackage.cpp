#include "panel/InstalledSyncPackage.h"

#include <vector>

#include "data/KOVDBInterface.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kSyncPackageCode = L"BRDL";
constexpr const wchar_t* kPlatform = L"win32";

bool highestInstalledVersion(KOVDBInterface& database, std::wstring& version) {
    const std::vector<std::wstring> versions =
        database.getProductInstalledVersions(kSyncPackageCode, L"", kPlatform);
    if (versions.empty()) return false;
    version = versions.front();
    for (const std::wstring& candidate : versions) {
        if (compareVersionStrings(candidate, version) > 0) version = candidate;
    }
    return true;
}

}  // namespace

bool GetInstalledSyncPackageVersion(std::wstring& version) {
    KOVDBInterface database;
    return highestInstalledVersion(database, version);
}

std::optional<std::wstring> installedSyncPackageBuildVersion() {
    KOVDBInterface database;
    std::wstring version;
    if (!highestInstalledVersion(database, version)) return std::nullopt;
    std::wstring build = database.getProductBuildVersion(kSyncPackageCode, version, kPlatform);
    if (build.empty()) return std::nullopt;
    return build;
}
