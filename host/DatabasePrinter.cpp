/*
 * Finds the module's SQLite file under the user's data directory and renders a database as plain
 * text. describeDatabase opens the file, gathers the table names first, then selects the rows of
 * each table in turn and appends them to one string. Once the open succeeds, unique_ptr holds the
 * connection and its statements, and the statements are released before the connection.
 */
#include "host/DatabasePrinter.h"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace hub {

std::string moduleDatabasePath() {
    std::string data;
    // An XDG_DATA_HOME that is set but empty counts as unset, so HOME decides.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr) {
        data = std::string(home) + "/.local/share";
    }
    return data + "/Orvane/QUIB/filesync.db";
}

std::string describeDatabase(const std::string& path) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string why = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        // SQLite can hand back a handle even when the open fails, so it is closed here, after the
        // message has been copied out of it. Closing null does nothing.
        sqlite3_close(raw);
        return "   (" + path + " cannot be read: " + why + ")\n";
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);

    // A statement that fails to compile comes back null, which is why both loops test the pointer
    // before stepping.
    auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr);
        return std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>(statement,
                                                                          &sqlite3_finalize);
    };

    std::vector<std::string> tables;
    {
        auto list = prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name");
        while (list && sqlite3_step(list.get()) == SQLITE_ROW) {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
        }
    }
    std::ostringstream out;
    out << "   database " << path << "\n";
    if (tables.empty()) out << "   (no tables)\n";
    for (const std::string& table : tables) {
        // The name comes from the file's own catalogue; quoted as an identifier.
        std::string quoted = "\"";
        // A quote inside the name is doubled: a"b becomes "a""b".
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        auto rows = prepare("SELECT * FROM " + quoted);
        out << "   table " << table << "\n";
        int count = 0;
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
            ++count;
            out << "     ";
            const int columns = sqlite3_column_count(rows.get());
            for (int i = 0; i < columns; ++i) {
                if (i > 0) out << ", ";
                out << sqlite3_column_name(rows.get(), i) << "=";
                // NULL is tested first because sqlite3_column_text returns a null pointer for it,
                // which must not be streamed.
                if (sqlite3_column_type(rows.get(), i) == SQLITE_NULL) {
                    out << "NULL";
                } else {
                    out << reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), i));
                }
            }
            out << "\n";
        }
        if (count == 0) out << "     (no rows)\n";
    }
    return out.str();
}

}  // namespace hub
