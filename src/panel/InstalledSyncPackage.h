#pragma once

// The installed sync package as the product-installation database records
// it, for the preference screens.

#include <optional>
#include <string>

// The highest installed version of the sync package that still has its
// install folder; false when there is none.
bool GetInstalledSyncPackageVersion(std::wstring& version);

// The build version of that version; none without an installed version or
// with an unknown build.
std::optional<std::wstring> installedSyncPackageBuildVersion();
