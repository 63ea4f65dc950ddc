#pragma once

// Product-installation database files written with raw SQLite, as the
// maker's installer would leave them, in either schema: the current one
// (version 2, with a processor family) or the first one (version 1).

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace install_db {

// Where the module looks for the file: the first absolute folder of
// XDG_DATA_DIRS (a test's temporary home sets it), Orvane/caps/wzkov.db.
inline std::filesystem::path databasePath() {
    std::string dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    std::string first = "/usr/local/share";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start && dirs[start] == '/') {
            first = dirs.substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    return std::filesystem::path(first) / "Orvane" / "caps" / "wzkov.db";
}

class InstallDatabase {
  public:
    // Creates the file with the tables of the given schema version (1 or 2),
    // the version recorded in kov_meta.
    explicit InstallDatabase(int schemaVersion = 2, std::filesystem::path path = databasePath())
        : path_(std::move(path)), schemaVersion_(schemaVersion) {
        std::filesystem::create_directories(path_.parent_path());
        if (sqlite3_open_v2(path_.string().c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot create " + path_.string());
        }
        // A fixture need not survive a power cut.
        exec("PRAGMA synchronous = OFF");
        for (const std::string& statement : schemaVersion == 1 ? firstSchema() : currentSchema()) {
            exec(statement);
        }
    }
    ~InstallDatabase() { sqlite3_close(db_); }
    InstallDatabase(const InstallDatabase&) = delete;
    InstallDatabase& operator=(const InstallDatabase&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // One installed product: its status row and its meta rows (an empty
    // value leaves the row out). Family is ignored by the first schema.
    void addProduct(const std::string& code, const std::string& version,
                    const std::string& installDir, const std::string& buildVersion = "",
                    const std::string& family = "32Bit", const std::string& languages = "") {
        addStatus(code, version, family);
        addMeta(code, version, family, "InstallDir", installDir);
        addMeta(code, version, family, "BuildVersion", buildVersion);
        addMeta(code, version, family, "InstallLang", languages);
    }
    void addStatus(const std::string& code, const std::string& version,
                   const std::string& family = "32Bit") {
        if (schemaVersion_ == 1) {
            insert("product_installation_info (ZEPCode, ProductVersion, Status)",
                   {code, version, "1"});
        } else {
            insert("product_installation_info (ZEPCode, ProductVersion, ProcessorFamily, Status)",
                   {code, version, family, "1"});
        }
    }
    void addMeta(const std::string& code, const std::string& version, const std::string& family,
                 const std::string& key, const std::string& value) {
        if (value.empty()) return;
        if (schemaVersion_ == 1) {
            insert("product_installation_meta_info (ZEPCode, ProductVersion, Key, Value)",
                   {code, version, key, value});
        } else {
            insert(
                "product_installation_meta_info (ZEPCode, ProductVersion, ProcessorFamily, "
                "Key, Value)",
                {code, version, family, key, value});
        }
    }

  private:
    void insert(const std::string& table, const std::vector<std::string>& values) {
        std::string sql = "INSERT INTO " + table + " VALUES (";
        for (std::size_t i = 0; i < values.size(); ++i) {
            char* quoted = sqlite3_mprintf("%Q", values[i].c_str());
            sql += (i ? ", " : "") + std::string(quoted);
            sqlite3_free(quoted);
        }
        exec(sql + ")");
    }

    static std::vector<std::string> currentSchema() {
        return {
            "CREATE TABLE product_installation_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), ProcessorFamily varchar(36), Status INT, CONSTRAINT pk PRIMARY KEY "
            "(ZEPCode, ProductVersion, ProcessorFamily))",
            "CREATE TABLE package_installation_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), ProcessorFamily varchar(36), PackageName varchar(36), PackageVersion "
            "varchar(36), CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily, "
            "PackageName, PackageVersion))",
            "CREATE TABLE product_installation_meta_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), ProcessorFamily varchar(36), Key TEXT, Value TEXT, CONSTRAINT pk "
            "PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily, Key))",
            "CREATE TABLE package_installation_meta_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), ProcessorFamily varchar(36), PackageName varchar(36), PackageVersion "
            "varchar(36), Key TEXT, Value TEXT, CONSTRAINT pk PRIMARY KEY (ZEPCode, "
            "ProductVersion, ProcessorFamily, PackageName, PackageVersion, Key))",
            "CREATE TABLE product_reference_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), ProcessorFamily varchar(36), ReferencingZEPCode varchar(36), "
            "ReferencingProductVersion varchar(36), ReferencingProcessorFamily varchar(36), Type "
            "varchar, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily, "
            "ReferencingZEPCode, ReferencingProductVersion, ReferencingProcessorFamily))",
            "CREATE TABLE Package_reference_info (PackageName varchar(36), PackageVersion "
            "varchar(36), ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily "
            "varchar(36), Type TEXT, CONSTRAINT pk PRIMARY KEY (PackageName, PackageVersion, "
            "ZEPCode, ProductVersion, ProcessorFamily))",
            "CREATE TABLE user_action_info (ZEPCode varchar(36), ProductVersion varchar(36), "
            "ProcessorFamily varchar(36), Action TEXT, TimeOfAction TEXT, CONSTRAINT pk PRIMARY "
            "KEY (ZEPCode, ProductVersion, ProcessorFamily, Action, TimeOfAction))",
            "CREATE TABLE kov_meta (Key TEXT, Value TEXT, CONSTRAINT pk PRIMARY KEY (Key))",
            "INSERT INTO kov_meta VALUES ('schema_version', '2')",
            "INSERT INTO kov_meta VALUES ('schema_compatibility_version', '1')",
        };
    }

    static std::vector<std::string> firstSchema() {
        return {
            "CREATE TABLE product_installation_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), Status INT, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion))",
            "CREATE TABLE package_installation_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), PackageName varchar(36), PackageVersion varchar(36), CONSTRAINT pk "
            "PRIMARY KEY (ZEPCode, ProductVersion, PackageName, PackageVersion))",
            "CREATE TABLE product_installation_meta_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), Key TEXT, Value TEXT, CONSTRAINT pk PRIMARY KEY (ZEPCode, "
            "ProductVersion, Key))",
            "CREATE TABLE package_installation_meta_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), PackageName varchar(36), PackageVersion varchar(36), Key TEXT, Value "
            "TEXT, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, PackageName, "
            "PackageVersion, Key))",
            "CREATE TABLE product_reference_info (ZEPCode varchar(36), ProductVersion "
            "varchar(36), ReferencingZEPCode varchar(36), ReferencingProductVersion varchar(36), "
            "Type varchar, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, "
            "ReferencingZEPCode, ReferencingProductVersion))",
            "CREATE TABLE Package_reference_info (PackageName varchar(36), PackageVersion "
            "varchar(36), ZEPCode varchar(36), ProductVersion varchar(36), Type TEXT, CONSTRAINT "
            "pk PRIMARY KEY (PackageName, PackageVersion, ZEPCode, ProductVersion))",
            "CREATE TABLE user_action_info (ZEPCode varchar(36), ProductVersion varchar(36), "
            "Action TEXT, TimeOfAction TEXT, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, "
            "Action, TimeOfAction))",
            "CREATE INDEX PackageInstallationInfo_index_all ON package_installation_info "
            "(ZEPCode, ProductVersion, PackageName, PackageVersion)",
            "CREATE INDEX PackageInstallationMetaInfo_index_all ON "
            "package_installation_meta_info (ZEPCode, ProductVersion, PackageName, "
            "PackageVersion, Key)",
            "CREATE INDEX ProductInstallationInfo_index_all ON product_installation_info "
            "(ZEPCode, ProductVersion)",
            "CREATE INDEX ProductInstallationMetaInfo_index_all ON "
            "product_installation_meta_info (ZEPCode, ProductVersion, Key)",
            "CREATE TABLE kov_meta (Key TEXT, Value TEXT, CONSTRAINT pk PRIMARY KEY (Key))",
            "INSERT INTO kov_meta VALUES ('schema_version', '1')",
            "INSERT INTO kov_meta VALUES ('schema_compatibility_version', '1')",
        };
    }

    std::filesystem::path path_;
    int schemaVersion_;
    sqlite3* db_ = nullptr;
};

}  // namespace install_db
