#pragma once

// The panel's reader of the product-installation database: one read-only
// session for the life of the object, wide texts in and out.

#include <string>
#include <vector>

#include "data/KOVClient.h"

class KOVDBInterface {
  public:
    // A database that cannot be opened is logged here, once; the lookups then
    // answer empty without a word. Tests lower the busy time-out.
    explicit KOVDBInterface(int busyTimeoutMs = KOVSqlite::kDefaultBusyTimeoutMs);
    ~KOVDBInterface();
    KOVDBInterface(const KOVDBInterface&) = delete;
    KOVDBInterface& operator=(const KOVDBInterface&) = delete;

    // The installed versions that still have their install folder; empty
    // when none is, or the database cannot be read (a failed query is logged
    // once per call).
    std::vector<std::wstring> getProductInstalledVersions(const std::wstring& productCode,
                                                          const std::wstring& language,
                                                          const std::wstring& platform);
    std::wstring getProductBuildVersion(const std::wstring& productCode,
                                        const std::wstring& version, const std::wstring& platform);

    // 0 (32-bit) for "win32", "osx10" and "osx" in any case, 1 otherwise.
    static int platformToBitness(const std::wstring& platform);

    // Null when the database could not be opened.
    KOVDBHandle handle() const { return handle_; }

  private:
    KOVDBHandle handle_ = nullptr;
};
