#include "data/KOVDBCommunicator.h"

#include <cstring>
#include <vector>

#include "platform/FileShell.h"
#include "platform/Files.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr const char* kProductInfoTable = "product_installation_info";
constexpr const char* kProductMetaTable = "product_installation_meta_info";

const char* processorFamily(int bitness) {
    if (bitness == 0) return "32Bit";
    if (bitness == 1) return "64Bit";
    return nullptr;
}

// The conditions of a lookup, from the arguments that are present.
KOVColumnMap conditions(const char* productCode, const char* version, int bitness,
                        const char* key) {
    KOVColumnMap where;
    if (productCode != nullptr) where["ZEPCode"] = productCode;
    if (version != nullptr) where["ProductVersion"] = version;
    if (const char* family = processorFamily(bitness)) where["ProcessorFamily"] = family;
    if (key != nullptr) where["Key"] = key;
    return where;
}

}  // namespace

int sqliteResultToKovError(int sqliteResult) {
    switch (sqliteResult & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return kKovSuccess;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return kKovPermission;
        case SQLITE_BUSY:
            return kKovBusy;
        case SQLITE_NOMEM:
            return kKovNoMemory;
        case SQLITE_READONLY:
            return kKovReadOnly;
        case SQLITE_IOERR:
        case SQLITE_FULL:
            return kKovIOError;
        case SQLITE_CORRUPT:
            return kKovCorrupt;
        case SQLITE_NOTFOUND:
        case SQLITE_EMPTY:
            return kKovNotFound;
        case SQLITE_CANTOPEN:
            return kKovCannotOpen;
        case SQLITE_CONSTRAINT:
            return kKovConstraint;
        case SQLITE_MISMATCH:
            return kKovMismatch;
        case SQLITE_FORMAT:
            return kKovFormat;
        case SQLITE_NOTADB:
            return kKovNotADatabase;
        default:
            return kKovSqliteError;
    }
}

const char* kovMetaKeyName(int index) {
    static constexpr const char* kNames[] = {
        "AppLaunch",    "InstallLang",          "LatestInstalledVersion",  "BaseVersion",
        "Platform",     "ConflictingProcesses", "ConflictingProcessesXML", "Name",
        "BuildVersion", "JBTConfig.LEID"};
    if (index < 0 || index >= static_cast<int>(std::size(kNames))) return "";
    return kNames[index];
}

namespace KOVWrapper {

KOVDBCommunicator::KOVDBCommunicator(int busyTimeoutMs) : sqlite_(busyTimeoutMs) {}

KOVDBCommunicator::~KOVDBCommunicator() { sqlite_.closeDB(); }

bool KOVDBCommunicator::databasePath(std::string& path) {
    std::wstring folder;
    if (!FileUtils::getSpecialFolderPath(platform::kCsidlProgramFilesCommonX86, folder) ||
        !FileUtils::appendPath(folder, L"Orvane") || !FileUtils::appendPath(folder, L"caps")) {
        return false;
    }
    // The shared folder may be one the user cannot write; the open then finds
    // no file, as when nothing was ever installed.
    if (!platform::isDirectory(folder)) FileUtils::createDirectoryAtPath(folder);
    if (!FileUtils::appendPath(folder, L"wzkov.db")) return false;
    return StringUtils::nativeToUTF8(folder, path);
}

int KOVDBCommunicator::init(bool writable) {
    if (!databasePath(path_)) return kKovCannotOpen;
    if (!sqlite_.isOpen() && !sqlite_.initWithDBPath(path_.c_str(), writable)) {
        return sqliteResultToKovError(sqlite_.lastResultCode());
    }
    return kKovSuccess;
}

int KOVDBCommunicator::getStatus(const char* productCode, const char* version, int bitness) {
    if (productCode == nullptr || version == nullptr || processorFamily(bitness) == nullptr) {
        return kKovNullArgument;
    }
    KOVQueryResult result;
    if (!sqlite_.getValuesWithMapInTable(kProductInfoTable,
                                         conditions(productCode, version, bitness, nullptr),
                                         {"Status"}, result)) {
        return sqliteResultToKovError(sqlite_.lastResultCode());
    }
    return result.rowCount > 0 ? kKovSuccess : kKovNotFound;
}

int KOVDBCommunicator::getMetaValue(const char* productCode, const char* version, int bitness,
                                    const char* key, std::string& value) {
    if (productCode == nullptr || version == nullptr || key == nullptr ||
        processorFamily(bitness) == nullptr) {
        return kKovNullArgument;
    }
    KOVQueryResult result;
    if (!sqlite_.getValuesWithMapInTable(
            kProductMetaTable, conditions(productCode, version, bitness, key), {"Value"}, result)) {
        return sqliteResultToKovError(sqlite_.lastResultCode());
    }
    if (result.rows.empty()) return kKovNotFound;
    value = result.rows.front().front();
    return kKovSuccess;
}

int KOVDBCommunicator::getInstalledVersions(const char* productCode, int bitness,
                                            const char* languageFilter, std::string& versions) {
    if (productCode == nullptr || processorFamily(bitness) == nullptr) return kKovNullArgument;
    KOVQueryResult result;
    if (!sqlite_.getValuesWithMapInTable(kProductInfoTable,
                                         conditions(productCode, nullptr, bitness, nullptr),
                                         {"ProductVersion"}, result)) {
        return sqliteResultToKovError(sqlite_.lastResultCode());
    }
    versions.clear();
    bool first = true;
    for (const std::vector<std::string>& row : result.rows) {
        const std::string& version = row.front();
        if (languageFilter != nullptr && *languageFilter != '\0') {
            std::string languages;
            getMetaValue(productCode, version.c_str(), bitness,
                         kovMetaKeyName(kKovMetaKeyInstallLang), languages);
            if (languages.find(languageFilter) == std::string::npos) continue;
        }
        if (!first) versions += ",";
        versions += version;
        first = false;
    }
    return kKovSuccess;
}

}  // namespace KOVWrapper
