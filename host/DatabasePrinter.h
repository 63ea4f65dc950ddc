#pragma once

// Prints the rows of an SQLite database, table by table, for the scenario
// runner: what the module left in its database after a conversation.

#include <string>

namespace hub {

// The module's panel database in the current home ($XDG_DATA_HOME, else
// ~/.local/share, then Orvane/QUIB/filesync.db).
std::string moduleDatabasePath();

// Every table in name order, each row as "column=value" pairs; the file is
// opened read-only. A text saying why when it cannot be read.
std::string describeDatabase(const std::string& path);

}  // namespace hub
