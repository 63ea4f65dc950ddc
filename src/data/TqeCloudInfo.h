#pragma once

#include <map>
#include <string>

// One cloud of the user, as the entitlement service describes it. The cloud
// id is the key it is kept under, not a member.
struct TqeCloudInfo {
    std::wstring name;
    std::wstring etag;
    std::wstring isPrivate;
    std::wstring assetStorageUri;
    std::wstring syncUri;
    std::wstring viewUri;
    std::wstring storageUri;
    std::wstring jumpTargetClientId;
    std::wstring quota;
    std::wstring jump;
    std::wstring shareLink;
    std::wstring jumpTargetScope;

    bool operator==(const TqeCloudInfo&) const = default;
};

using TqeCloudMap = std::map<std::wstring, TqeCloudInfo>;

inline constexpr const wchar_t* kPublicCloudId = L"00000000-0000-0000-0000-000000000000";
inline constexpr const wchar_t* kPublicCloudDisplayName = L"Tessaly";
