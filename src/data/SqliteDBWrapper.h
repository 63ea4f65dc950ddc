#pragma once

// One connection to one SQLite database file, with statement builders over
// value lists and column maps. All SQL text and all values are UTF-8.
//
// Values never become SQL text: the builders bind them as parameters, and the
// formatted statements accept only literal formats whose arguments are quoted
// by SQLite's own %q (checked when the program is compiled). Table and column
// names must come from the module's own constants; the builders refuse any
// name that is not a plain identifier.

#include <sqlite3.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Cells of a query in row order and, within a row, in column order; a SQL
// NULL is an empty entry.
using SqlCells = std::vector<std::optional<std::string>>;
// Column name to value, visited in ascending byte order of the names.
using SqlColumnMap = std::map<std::string, std::string>;
using SqlValueList = std::vector<std::string>;

namespace sql_format_detail {

enum class ArgKind { kText, kInteger, kOther };

template <typename T>
consteval ArgKind kindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, const char*> ||
                  std::is_same_v<U, char*>) {
        return ArgKind::kText;
    } else if constexpr (std::is_same_v<U, int> || std::is_same_v<U, long> ||
                         std::is_same_v<U, unsigned> || std::is_same_v<U, short>) {
        return ArgKind::kInteger;
    } else {
        return ArgKind::kOther;
    }
}

// Reached only when a format breaks the rules, which stops compilation.
inline void formatRejected(const char*) {}

inline const char* toVarArg(const std::string& s) { return s.c_str(); }
inline const char* toVarArg(const char* s) { return s; }
template <typename T>
requires std::is_integral_v<T>
inline int toVarArg(T v) { return static_cast<int>(v); }

}  // namespace sql_format_detail

// A literal statement format in SQLite's printf dialect. Only "%q" and "%Q"
// (text, quoted by SQLite) and "%d" (an integer) are accepted, plus "%%"; the
// number and kinds of the arguments must match. A format that is not a
// literal, or that contains "%s", does not compile.
template <typename... Args>
class SqlFormatString {
  public:
    template <typename T>
    requires std::is_convertible_v<const T&, const char*>
    consteval SqlFormatString(const T& literal) : text_(literal) {
        using sql_format_detail::ArgKind;
        constexpr ArgKind kinds[] = {sql_format_detail::kindOf<Args>()..., ArgKind::kOther};
        std::size_t used = 0;
        for (const char* p = text_; *p != '\0'; ++p) {
            if (*p != '%') continue;
            ++p;
            if (*p == '%') continue;
            ArgKind wanted = ArgKind::kOther;
            if (*p == 'q' || *p == 'Q') {
                wanted = ArgKind::kText;
            } else if (*p == 'd') {
                wanted = ArgKind::kInteger;
            } else {
                sql_format_detail::formatRejected("only %q, %Q, %d and %% may be used");
            }
            if (used >= sizeof...(Args) || kinds[used] != wanted) {
                sql_format_detail::formatRejected("argument does not match its conversion");
            }
            ++used;
        }
        if (used != sizeof...(Args)) sql_format_detail::formatRejected("argument count");
    }

    const char* text() const { return text_; }

  private:
    const char* text_;
};

template <typename... Args>
using SqlFormat = SqlFormatString<std::decay_t<Args>...>;

class SqliteDBWrapper {
  public:
    static constexpr int kDefaultBusyTimeoutMs = 2000;
    // Result of a query that returned no cell.
    static constexpr int kNoCells = -1;

    explicit SqliteDBWrapper(int busyTimeoutMs = kDefaultBusyTimeoutMs);
    virtual ~SqliteDBWrapper();
    SqliteDBWrapper(const SqliteDBWrapper&) = delete;
    SqliteDBWrapper& operator=(const SqliteDBWrapper&) = delete;

    virtual bool insertOrReplaceValues(const SqlValueList& values, const std::string& table);
    virtual bool insertOrReplaceMap(const SqlColumnMap& columns, const std::string& table);
    virtual bool insertValues(const SqlValueList& values, const std::string& table);
    virtual bool insertMap(const SqlColumnMap& columns, const std::string& table);
    // Appends the cells up to the first NULL one; rows is left alone on failure.
    virtual bool selectRows(const std::string& columns, const SqlColumnMap& where,
                            const std::string& table, std::vector<std::string>& rows,
                            const std::string& op);
    // True when at least one cell was read; a failing step is a failure.
    virtual bool select(const std::string& columns, const SqlColumnMap& where,
                        const std::string& table, SqlCells& cells, const std::string& op);
    // The condition always has " WHERE ", so an empty map deletes nothing and fails.
    virtual bool deleteRows(const SqlColumnMap& where, const std::string& table,
                            const std::string& op);
    virtual bool update(const SqlColumnMap& set, const SqlColumnMap& where,
                        const std::string& table, const std::string& op);

    // 0 on success. A failed open keeps no connection.
    int openDatabase(const std::string& path);
    // The same for a native (wide) path, as the panel's database is named.
    int openDatabase(const std::wstring& path);
    // Closes the connection when there is one; an open transaction is rolled back.
    void closeDatabase();
    bool isOpen() const { return db != nullptr; }
    // True when there is a connection and no transaction is open on it.
    bool isAutocommit() const;

    // While set, a write made inside an open transaction first opens a
    // savepoint of its own, which one of the two calls below then ends: the
    // writes share one transaction, yet each can still be undone alone.
    void setSavepointPerWrite(bool on) { savepointPerWrite = on; }
    // End the write's savepoint, keeping or undoing what it did; false when
    // no write opened one.
    bool releaseWriteSavepoint();
    bool rollBackWriteSavepoint();

    // Runs a formatted statement to its end; 0 on success, else the failing code.
    template <typename... Args>
    int executeFormattedQuery(SqlFormat<Args...> format, Args&&... args) {
        std::string sql;
        if (!formatStatement(sql, format.text(), sql_format_detail::toVarArg(args)...)) {
            return setResult(SQLITE_NOMEM);
        }
        return executeStatement(sql, nullptr);
    }
    // Appends the cells up to the first NULL one. 0 when a cell was read,
    // kNoCells when none, otherwise the failing code.
    template <typename... Args>
    int queryRows(std::vector<std::string>& rows, SqlFormat<Args...> format, Args&&... args) {
        SqlCells cells;
        const int status = queryCells(cells, format, std::forward<Args>(args)...);
        if (status == SQLITE_OK) appendUpToFirstNull(cells, rows);
        return status;
    }
    // The same for a fixed statement with its values bound to its "?"s, so
    // that it is compiled once whatever the values.
    int queryBoundRows(std::vector<std::string>& rows, const std::string& sql,
                       const SqlValueList& values) {
        SqlCells cells;
        const int status = queryStatement(sql, &values, cells);
        if (status == SQLITE_OK) appendUpToFirstNull(cells, rows);
        return status;
    }
    template <typename... Args>
    int queryCells(SqlCells& cells, SqlFormat<Args...> format, Args&&... args) {
        std::string sql;
        if (!formatStatement(sql, format.text(), sql_format_detail::toVarArg(args)...)) {
            cells.clear();
            return setResult(SQLITE_NOMEM);
        }
        return queryStatement(sql, nullptr, cells);
    }

    // Runs one of the module's own fixed statements as it stands (no
    // formatting). Values must never be put into sql: bind them through the
    // builders.
    int executeStatement(const std::string& sql, const SqlValueList* bindings);
    int queryStatement(const std::string& sql, const SqlValueList* bindings, SqlCells& cells);

    // Sets errorText from resultCode.
    void getErrorText();
    void fillResultCodeNames();

    sqlite3* connection() const { return db; }
    int getResultCode() const { return resultCode; }
    const std::string& getErrorMessage() const { return errorText; }
    void setErrorMessage(const std::string& text) { errorText = text; }
    // Puts back the outcome of an earlier statement, so that a clean-up run
    // after a failure (a ROLLBACK) does not hide it from the caller's log line.
    void restoreResult(int code, const std::string& text) {
        resultCode = code;
        errorText = text;
    }
    // The name of a result code; a code without a name gives an empty text.
    std::string resultCodeName(int code) const;

    // Lets a test make chosen statements fail as a damaged, full or locked
    // file would: the hook sees each statement's text before it is prepared
    // and answers 0 to let it run or the result code it must fail with.
    using StatementFaultHook = int (*)(const std::string& sql, void* context);
    static void setStatementFaultHook(StatementFaultHook hook, void* context);

    static void appendUpToFirstNull(const SqlCells& cells, std::vector<std::string>& rows);
    // True when name is a plain identifier (letters, digits, underscore).
    static bool isPlainIdentifier(const std::string& name);

  private:
    template <typename... VarArgs>
    static bool formatStatement(std::string& out, const char* format, VarArgs... args) {
        char* text = sqlite3_mprintf(format, args...);
        if (text == nullptr) return false;
        out = text;
        sqlite3_free(text);
        return true;
    }

    int setResult(int code);
    // Prepares sql (opening the implicit transaction of a write) and binds the values.
    int prepareStatement(sqlite3_stmt** statement, const std::string& sql,
                         const SqlValueList* bindings);
    // Ends a run of statement, whose last step returned lastStep: the
    // statement's result code, as finalising it would give.
    int finishStatement(sqlite3_stmt* statement, const std::string& sql, int lastStep);
    void dropCachedStatements();
    bool insertFromMap(const char* prefix, const SqlColumnMap& columns, const std::string& table);
    bool insertFromValues(const char* prefix, const SqlValueList& values, const std::string& table);
    // Builds " WHERE a = ? AND b = ? " into condition and its values into bindings.
    bool buildCondition(const SqlColumnMap& where, const std::string& op, bool alwaysWhere,
                        std::string& condition, SqlValueList& bindings);
    bool refuseNames();

    sqlite3* db = nullptr;
    std::string errorText;
    int resultCode = SQLITE_OK;
    std::map<int, std::string> resultCodeNames;
    int busyTimeoutMs;
    bool savepointPerWrite = false;
    bool writeSavepointOpen = false;
    // Statements that ran to their end, reset, by their text.
    static constexpr std::size_t kMaxCachedStatements = 64;
    std::unordered_map<std::string, sqlite3_stmt*> cachedStatements;
};
