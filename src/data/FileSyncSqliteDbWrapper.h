/*
 * Offers two ways to reach one database: table operations described by column maps or value lists,
 * and SQL text with or without arguments. Construction only hands on the busy timeout; open names
 * the file, so it has to come before the first statement. Every route, db() included, ends at the
 * same embedded object and shares its state.
 */
#pragma once

// The panel database's handle: one embedded SqliteDBWrapper, whose
// operations it forwards, plus opening from a wide path.

#include <string>
#include <utility>
#include <vector>

#include "data/SqliteDBWrapper.h"

class FileSyncSqliteDbWrapper final {
  public:
    // Being explicit, it keeps a bare int from turning into a database handle by implicit
    // conversion.
    explicit FileSyncSqliteDbWrapper(int busyTimeoutMs = SqliteDBWrapper::kDefaultBusyTimeoutMs)
        : wrapper(busyTimeoutMs) {}

    virtual bool insertOrReplaceValues(const SqlValueList& values, const std::string& table);
    virtual bool insertOrReplaceMap(const SqlColumnMap& columns, const std::string& table);
    virtual bool insertValues(const SqlValueList& values, const std::string& table);
    virtual bool insertMap(const SqlColumnMap& columns, const std::string& table);
    virtual bool selectRows(const std::string& columns, const SqlColumnMap& where,
                            const std::string& table, std::vector<std::string>& rows,
                            const std::string& op);
    virtual bool select(const std::string& columns, const SqlColumnMap& where,
                        const std::string& table, SqlCells& cells, const std::string& op);
    virtual bool deleteRows(const SqlColumnMap& where, const std::string& table,
                            const std::string& op);
    virtual bool update(const SqlColumnMap& set, const SqlColumnMap& where,
                        const std::string& table, const std::string& op);

    // Opens the file at a native path; 0 on success.
    int open(const std::wstring& path);

    // SqlFormat is built from the argument types, which ties a format to the arguments passed with
    // it. As a template, the body has to stay in the header.
    template <typename... Args>
    int exec(SqlFormat<Args...> format, Args&&... args) {
        return wrapper.executeFormattedQuery(format, std::forward<Args>(args)...);
    }
    // rows comes before the format because the argument pack must stand last.
    template <typename... Args>
    int query(std::vector<std::string>& rows, SqlFormat<Args...> format, Args&&... args) {
        return wrapper.queryRows(rows, format, std::forward<Args>(args)...);
    }
    // Runs one of the module's own fixed statements as it stands.
    int execStatement(const std::string& sql) { return wrapper.executeStatement(sql, nullptr); }

    // The reference points at the member itself, so it must not outlive this object.
    SqliteDBWrapper& db() { return wrapper; }
    const SqliteDBWrapper& db() const { return wrapper; }

  private:
    SqliteDBWrapper wrapper;
};
