/*
 * Each member defined here hands its arguments to the embedded SqliteDBWrapper in the order given
 * and returns that call's result unchanged. Only open does work of its own, converting the path
 * first. Nothing here checks arguments, logs an error or retries, so the returned value is the one
 * sign of failure these functions add nothing to.
 */
#include "data/FileSyncSqliteDbWrapper.h"

#include "utils/StringUtils.h"

int FileSyncSqliteDbWrapper::open(const std::wstring& path) {
    std::string utf8;
    // openDatabase takes a narrow string, and SQLite expects file names in UTF-8, so the wide path
    // is converted before the call.
    StringUtils::nativeToUTF8(path, utf8);
    // Since 0 is success, a plain truth test on this result selects the failure branch.
    return wrapper.openDatabase(utf8);
}

bool FileSyncSqliteDbWrapper::insertOrReplaceValues(const SqlValueList& values,
                                                    const std::string& table) {
    return wrapper.insertOrReplaceValues(values, table);
}

bool FileSyncSqliteDbWrapper::insertOrReplaceMap(const SqlColumnMap& columns,
                                                 const std::string& table) {
    return wrapper.insertOrReplaceMap(columns, table);
}

bool FileSyncSqliteDbWrapper::insertValues(const SqlValueList& values, const std::string& table) {
    return wrapper.insertValues(values, table);
}

bool FileSyncSqliteDbWrapper::insertMap(const SqlColumnMap& columns, const std::string& table) {
    return wrapper.insertMap(columns, table);
}

bool FileSyncSqliteDbWrapper::selectRows(const std::string& columns, const SqlColumnMap& where,
                                         const std::string& table, std::vector<std::string>& rows,
                                         const std::string& op) {
    // rows is passed on without being cleared here.
    return wrapper.selectRows(columns, where, table, rows, op);
}

bool FileSyncSqliteDbWrapper::select(const std::string& columns, const SqlColumnMap& where,
                                     const std::string& table, SqlCells& cells,
                                     const std::string& op) {
    return wrapper.select(columns, where, table, cells, op);
}

bool FileSyncSqliteDbWrapper::deleteRows(const SqlColumnMap& where, const std::string& table,
                                         const std::string& op) {
    return wrapper.deleteRows(where, table, op);
}

bool FileSyncSqliteDbWrapper::update(const SqlColumnMap& set, const SqlColumnMap& where,
                                     const std::string& table, const std::string& op) {
    return wrapper.update(set, where, table, op);
}
