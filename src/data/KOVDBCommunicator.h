#pragma once

// The reader behind one session of the product-installation database: it
// finds the file, opens it and answers the lookups by product code, version
// and processor family with the client's numeric result codes.

#include <string>

#include "data/KOVSqlite.h"

// Result codes of the product-installation client.
enum KOVResult : int {
    kKovSuccess = 0,
    kKovNullArgument = 1,
    kKovNoMemory = 5,
    kKovIOError = 6,
    kKovCorrupt = 7,
    kKovConstraint = 8,
    kKovNotFound = 10,
    kKovPermission = 11,
    kKovSqliteError = 12,
    kKovBusy = 14,
    kKovNoSession = 20,
    kKovReadOnly = 21,
    kKovCannotOpen = 22,
    kKovNotADatabase = 23,
    kKovMismatch = 24,
    kKovFormat = 25,
};

// An SQLite result code as the client reports it.
int sqliteResultToKovError(int sqliteResult);

// The meta key of an index ("BuildVersion" for 8); empty for an unknown index.
const char* kovMetaKeyName(int index);
inline constexpr int kKovMetaKeyInstallLang = 1;
inline constexpr int kKovMetaKeyBuildVersion = 8;

namespace KOVWrapper {

class KOVDBCommunicator {
  public:
    explicit KOVDBCommunicator(int busyTimeoutMs = KOVSqlite::kDefaultBusyTimeoutMs);
    virtual ~KOVDBCommunicator();
    KOVDBCommunicator(const KOVDBCommunicator&) = delete;
    KOVDBCommunicator& operator=(const KOVDBCommunicator&) = delete;

    // The file's place: the shared data folder, "Orvane", "caps", "wzkov.db".
    // The folder "caps" is created when missing; false without a data folder.
    static bool databasePath(std::string& path);

    int init(bool writable);
    // Bitness 0 is "32Bit", 1 "64Bit"; lookups refuse other values and null
    // texts with kKovNullArgument.
    int getStatus(const char* productCode, const char* version, int bitness);
    int getMetaValue(const char* productCode, const char* version, int bitness, const char* key,
                     std::string& value);
    // The versions whose "InstallLang" holds the filter (any version for a
    // null or empty filter), joined with ",".
    int getInstalledVersions(const char* productCode, int bitness, const char* languageFilter,
                             std::string& versions);

  private:
    std::string path_;
    KOVSqlite sqlite_;
};

}  // namespace KOVWrapper
