#include "data/SqliteDBWrapper.h"

#include <atomic>
#include <cstring>

#include "utils/StringUtils.h"

namespace {

constexpr const char* kNotInitialized = "db is not initialized";

std::atomic<SqliteDBWrapper::StatementFaultHook> faultHook{nullptr};
std::atomic<void*> faultContext{nullptr};

const char* errorTextFor(int code) {
    switch (code) {
        case -1:
            return "DB entry found empty";
        case 1:
            return "Sqlite Error: SQL error or missing database";
        case 2:
            return "Sqlite Error: Internal logic error in SQLite";
        case 3:
            return "Sqlite Error: Access permission denied";
        case 4:
            return "Sqlite Error: Callback routine requested an abort";
        case 5:
            return "Sqlite Error: The database file is locked";
        case 6:
            return "Sqlite Error: A table in the database is locked";
        case 7:
            return "Sqlite Error: A malloc() failed";
        case 8:
            return "Sqlite Error: Attempt to write a readonly database";
        case 9:
            return "Sqlite Error: Operation terminated by sqlite3_interrupt()";
        case 10:
            return "Sqlite Error: Some kind of disk I/O error occurred";
        case 11:
            return "Sqlite Error: The database disk image is malformed";
        case 12:
            return "Sqlite Error: Table or record not found";
        case 13:
            return "Sqlite Error: Insertion failed because database is full";
        case 14:
            return "Sqlite Error: Unable to open the database file";
        case 15:
            return "Sqlite Error: Database lock protocol error";
        case 16:
            return "Sqlite Error: Database is empty";
        case 17:
            return "Sqlite Error: The database schema changed";
        case 18:
            return "Sqlite Error: String or BLOB exceeds size limit";
        case 19:
            return "Sqlite Error: Abort due to constraint violation";
        case 20:
            return "Sqlite Error: Data type mismatch";
        case 21:
            return "Sqlite Error: Library used incorrectly";
        case 22:
            return "Sqlite Error: Uses OS features not supported on host";
        case 23:
            return "Sqlite Error: Authorization denied";
        case 24:
            return "Sqlite Error: Auxiliary database format error";
        case 25:
            return "Sqlite Error: 2nd parameter to sqlite3_bind out of range";
        case 26:
            return "Sqlite Error: File opened that is not a database file";
        default:
            return "";
    }
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The comparison texts the callers may place between a column and its value.
bool isAllowedOperator(const std::string& op) {
    static const char* const kOperators[] = {" = ", "=",    " != ", " <> ",  " < ",
                                             " > ", " <= ", " >= ", " LIKE "};
    for (const char* allowed : kOperators) {
        if (op == allowed) return true;
    }
    return false;
}

// A column list after SELECT: plain column names (or "*") separated by
// commas, nothing that could end or extend the statement.
bool isPlainColumnList(const std::string& columns) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = columns.find(',', start);
        std::string piece =
            columns.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t first = piece.find_first_not_of(' ');
        const std::size_t last = piece.find_last_not_of(' ');
        if (first == std::string::npos) return false;
        piece = piece.substr(first, last - first + 1);
        if (piece != "*" && !SqliteDBWrapper::isPlainIdentifier(piece)) return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

SqliteDBWrapper::SqliteDBWrapper(int busyTimeoutMs) : busyTimeoutMs(busyTimeoutMs) {
    // Filled at once so that a failed open can still be named.
    fillResultCodeNames();
}

SqliteDBWrapper::~SqliteDBWrapper() { closeDatabase(); }

void SqliteDBWrapper::closeDatabase() {
    // A connection with statements left unfinalised would refuse to close.
    dropCachedStatements();
    if (db != nullptr) {
        sqlite3_close(db);
        db = nullptr;
    }
    writeSavepointOpen = false;
}

bool SqliteDBWrapper::releaseWriteSavepoint() {
    if (!writeSavepointOpen) return false;
    writeSavepointOpen = false;
    return executeStatement("RELEASE one_write", nullptr) == SQLITE_OK;
}

bool SqliteDBWrapper::rollBackWriteSavepoint() {
    if (!writeSavepointOpen) return false;
    writeSavepointOpen = false;
    executeStatement("ROLLBACK TO one_write", nullptr);
    return executeStatement("RELEASE one_write", nullptr) == SQLITE_OK;
}

bool SqliteDBWrapper::isAutocommit() const { return db != nullptr && sqlite3_get_autocommit(db); }

int SqliteDBWrapper::openDatabase(const std::wstring& path) {
    std::string utf8;
    StringUtils::nativeToUTF8(path, utf8);
    return openDatabase(utf8);
}

int SqliteDBWrapper::openDatabase(const std::string& path) {
    closeDatabase();
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        db = handle;
        sqlite3_busy_timeout(db, busyTimeoutMs);
        fillResultCodeNames();
        resultCode = SQLITE_OK;
        getErrorText();
        return SQLITE_OK;
    }
    errorText = "Error opening the database - ";
    errorText += handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    // SQLite hands out a handle even when the open fails; it must be closed.
    if (handle != nullptr) sqlite3_close(handle);
    db = nullptr;
    resultCode = rc;
    return rc;
}

int SqliteDBWrapper::setResult(int code) {
    resultCode = code;
    getErrorText();
    return code;
}

void SqliteDBWrapper::getErrorText() { errorText = errorTextFor(resultCode); }

void SqliteDBWrapper::fillResultCodeNames() {
    resultCodeNames = {
        {0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},       {2, "SQLITE_INTERNAL"},
        {3, "SQLITE_PERM"},      {4, "SQLITE_ABORT"},       {5, "SQLITE_BUSY"},
        {7, "SQLITE_NOMEM"},     {8, "SQLITE_READONLY"},    {9, "SQLITE_INTERRUPT"},
        {10, "SQLITE_IOERR"},    {11, "SQLITE_CORRUPT"},    {12, "SQLITE_NOTFOUND"},
        {14, "SQLITE_CANTOPEN"}, {15, "SQLITE_PROTOCOL"},   {17, "SQLITE_SCHEMA"},
        {18, "SQLITE_TOOBIG"},   {19, "SQLITE_CONSTRAINT"}, {20, "SQLITE_MISMATCH"},
        {21, "SQLITE_MISUSE"},   {22, "SQLITE_NOLFS"},      {23, "SQLITE_AUTH"},
        {24, "SQLITE_FORMAT"},   {25, "SQLITE_RANGE"},      {26, "SQLITE_NOTADB"},
        {27, "SQLITE_NOTICE"},   {100, "SQLITE_ROW"},       {101, "SQLITE_DONE"},
    };
}

std::string SqliteDBWrapper::resultCodeName(int code) const {
    const auto it = resultCodeNames.find(code);
    return it == resultCodeNames.end() ? std::string() : it->second;
}

void SqliteDBWrapper::setStatementFaultHook(StatementFaultHook hook, void* context) {
    faultContext.store(context, std::memory_order_release);
    faultHook.store(hook, std::memory_order_release);
}

bool SqliteDBWrapper::isPlainIdentifier(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

void SqliteDBWrapper::appendUpToFirstNull(const SqlCells& cells, std::vector<std::string>& rows) {
    for (const auto& cell : cells) {
        if (!cell) break;
        rows.push_back(*cell);
    }
}

bool SqliteDBWrapper::refuseNames() {
    setResult(SQLITE_MISUSE);
    return false;
}

int SqliteDBWrapper::prepareStatement(sqlite3_stmt** statement, const std::string& sql,
                                      const SqlValueList* bindings) {
    *statement = nullptr;
    if (db == nullptr) {
        errorText = kNotInitialized;
        return SQLITE_ERROR;
    }
    // A write in autocommit mode opens a transaction that stays open after
    // the statement; the caller commits it.
    if (startsWith(sql, "INSERT ") || startsWith(sql, "UPDATE ") || startsWith(sql, "DELETE ")) {
        if (sqlite3_get_autocommit(db)) {
            executeStatement("BEGIN", nullptr);
        } else if (savepointPerWrite && !writeSavepointOpen &&
                   executeStatement("SAVEPOINT one_write", nullptr) == SQLITE_OK) {
            writeSavepointOpen = true;
        }
    }
    int rc = SQLITE_OK;
    if (const StatementFaultHook hook = faultHook.load(std::memory_order_acquire)) {
        rc = hook(sql, faultContext.load(std::memory_order_acquire));
        if (rc != SQLITE_OK) return setResult(rc);
    }
    if (auto cached = cachedStatements.find(sql); cached != cachedStatements.end()) {
        // Taken out while in use, so that a statement run meanwhile (the
        // BEGIN above, a nested query) never shares it.
        *statement = cached->second;
        cachedStatements.erase(cached);
        sqlite3_clear_bindings(*statement);
    } else {
        rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), statement, nullptr);
    }
    if (rc == SQLITE_OK && *statement == nullptr) {
        // Nothing but blanks or comments: nothing to run.
        rc = SQLITE_MISUSE;
    }
    if (rc == SQLITE_OK && bindings != nullptr) {
        if (static_cast<int>(bindings->size()) != sqlite3_bind_parameter_count(*statement)) {
            rc = SQLITE_RANGE;
        }
        for (std::size_t i = 0; rc == SQLITE_OK && i < bindings->size(); ++i) {
            const std::string& value = (*bindings)[i];
            rc = sqlite3_bind_text(*statement, static_cast<int>(i + 1), value.data(),
                                   static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
    }
    if (rc != SQLITE_OK && *statement != nullptr) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    return setResult(rc);
}

int SqliteDBWrapper::finishStatement(sqlite3_stmt* statement, const std::string& sql,
                                     int lastStep) {
    // A statement that ran to its end is kept for the next use of the same
    // text: a sign-in runs the same few dozen statements for every cloud,
    // and compiling them is most of their cost. A failed one is finalised,
    // which reports its failure as it always did.
    if (lastStep != SQLITE_DONE) return sqlite3_finalize(statement);
    const int rc = sqlite3_reset(statement);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return rc;
    }
    // Texts with values written into them are seldom seen twice; starting
    // afresh when full keeps the cache to the statements in use.
    if (cachedStatements.size() >= kMaxCachedStatements) dropCachedStatements();
    if (!cachedStatements.emplace(sql, statement).second) sqlite3_finalize(statement);
    return rc;
}

void SqliteDBWrapper::dropCachedStatements() {
    for (auto& [text, statement] : cachedStatements) sqlite3_finalize(statement);
    cachedStatements.clear();
}

int SqliteDBWrapper::executeStatement(const std::string& sql, const SqlValueList* bindings) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = prepareStatement(&statement, sql, bindings);
    if (prepared != SQLITE_OK) return prepared;
    int step;
    do {
        step = sqlite3_step(statement);
    } while (step == SQLITE_ROW);
    int rc = finishStatement(statement, sql, step);
    if (rc == SQLITE_OK && step != SQLITE_DONE) rc = step;
    return setResult(rc);
}

int SqliteDBWrapper::queryStatement(const std::string& sql, const SqlValueList* bindings,
                                    SqlCells& cells) {
    cells.clear();
    sqlite3_stmt* statement = nullptr;
    const int prepared = prepareStatement(&statement, sql, bindings);
    if (prepared != SQLITE_OK) return prepared;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            if (text == nullptr) {
                cells.emplace_back(std::nullopt);
            } else {
                cells.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                               sqlite3_column_bytes(statement, c)));
            }
        }
    }
    int rc = finishStatement(statement, sql, step);
    if (rc == SQLITE_OK && step != SQLITE_DONE) rc = step;
    if (rc != SQLITE_OK) {
        // A step that failed part-way is a failure, not a shorter answer.
        cells.clear();
        return setResult(rc);
    }
    setResult(SQLITE_OK);
    return cells.empty() ? kNoCells : SQLITE_OK;
}

bool SqliteDBWrapper::buildCondition(const SqlColumnMap& where, const std::string& op,
                                     bool alwaysWhere, std::string& condition,
                                     SqlValueList& bindings) {
    if (!isAllowedOperator(op)) return false;
    condition.clear();
    if (alwaysWhere) condition = " WHERE ";
    bool first = true;
    for (const auto& [column, value] : where) {
        if (!isPlainIdentifier(column)) return false;
        if (!alwaysWhere || !first) condition += first ? " WHERE " : " AND ";
        condition += column;
        condition += op;
        condition += "? ";
        bindings.push_back(value);
        first = false;
    }
    return true;
}

bool SqliteDBWrapper::insertFromMap(const char* prefix, const SqlColumnMap& columns,
                                    const std::string& table) {
    if (db == nullptr) {
        errorText = kNotInitialized;
        return false;
    }
    if (!isPlainIdentifier(table)) return refuseNames();
    std::string columnList = "(";
    std::string valueList = "VALUES(";
    SqlValueList bindings;
    bool first = true;
    for (const auto& [column, value] : columns) {
        if (!isPlainIdentifier(column)) return refuseNames();
        if (!first) {
            columnList += " , ";
            valueList += " , ";
        }
        columnList += "`" + column + "`";
        valueList += "?";
        bindings.push_back(value);
        first = false;
    }
    columnList += ")";
    valueList += ")";
    const std::string sql = std::string(prefix) + " " + table + columnList + " " + valueList;
    return executeStatement(sql, &bindings) == SQLITE_OK;
}

bool SqliteDBWrapper::insertFromValues(const char* prefix, const SqlValueList& values,
                                       const std::string& table) {
    if (db == nullptr) {
        errorText = kNotInitialized;
        return false;
    }
    if (!isPlainIdentifier(table)) return refuseNames();
    std::string valueList = "VALUES(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) valueList += " , ";
        valueList += "?";
    }
    valueList += ")";
    const std::string sql = std::string(prefix) + " " + table + " " + valueList;
    return executeStatement(sql, &values) == SQLITE_OK;
}

bool SqliteDBWrapper::insertOrReplaceValues(const SqlValueList& values, const std::string& table) {
    return insertFromValues("INSERT OR REPLACE INTO ", values, table);
}

bool SqliteDBWrapper::insertOrReplaceMap(const SqlColumnMap& columns, const std::string& table) {
    return insertFromMap("INSERT OR REPLACE INTO ", columns, table);
}

bool SqliteDBWrapper::insertValues(const SqlValueList& values, const std::string& table) {
    return insertFromValues("INSERT INTO ", values, table);
}

bool SqliteDBWrapper::insertMap(const SqlColumnMap& columns, const std::string& table) {
    return insertFromMap("INSERT INTO ", columns, table);
}

bool SqliteDBWrapper::select(const std::string& columns, const SqlColumnMap& where,
                             const std::string& table, SqlCells& cells, const std::string& op) {
    cells.clear();
    if (db == nullptr) {
        errorText = kNotInitialized;
        return false;
    }
    std::string condition;
    SqlValueList bindings;
    if (!isPlainColumnList(columns) || !isPlainIdentifier(table) ||
        !buildCondition(where, op, false, condition, bindings)) {
        return refuseNames();
    }
    const std::string sql = "SELECT " + columns + " FROM " + table + condition;
    const int status = queryStatement(sql, &bindings, cells);
    setResult(status);
    return status == SQLITE_OK;
}

bool SqliteDBWrapper::selectRows(const std::string& columns, const SqlColumnMap& where,
                                 const std::string& table, std::vector<std::string>& rows,
                                 const std::string& op) {
    SqlCells cells;
    if (!select(columns, where, table, cells, op)) return false;
    appendUpToFirstNull(cells, rows);
    return true;
}

bool SqliteDBWrapper::deleteRows(const SqlColumnMap& where, const std::string& table,
                                 const std::string& op) {
    if (db == nullptr) {
        errorText = kNotInitialized;
        return false;
    }
    std::string condition;
    SqlValueList bindings;
    if (!isPlainIdentifier(table) || !buildCondition(where, op, true, condition, bindings)) {
        return refuseNames();
    }
    return executeStatement("DELETE FROM " + table + condition, &bindings) == SQLITE_OK;
}

bool SqliteDBWrapper::update(const SqlColumnMap& set, const SqlColumnMap& where,
                             const std::string& table, const std::string& op) {
    std::string assignments = " SET ";
    SqlValueList bindings;
    bool first = true;
    if (!isPlainIdentifier(table)) return refuseNames();
    for (const auto& [column, value] : set) {
        if (!isPlainIdentifier(column)) return refuseNames();
        if (!first) assignments += " , ";
        assignments += column + "=?";
        bindings.push_back(value);
        first = false;
    }
    std::string condition;
    if (!buildCondition(where, op, true, condition, bindings)) return refuseNames();
    // With no connection the preparation reports it.
    return executeStatement("UPDATE " + table + assignments + condition, &bindings) == SQLITE_OK;
}
