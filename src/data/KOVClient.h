#pragma once

// The product-installation client's C-style interface: a session is opened
// on the database and named by a handle; lookups by product code, version
// and processor family answer the result codes of KOVDBCommunicator.h.
// Texts are NUL-terminated UTF-8. A text handed out stays valid until its
// session is destroyed.
//
// The sessions are process-wide and the host calls in on several threads,
// so the session table and each session are locked.

#include <memory>
#include <string>
#include <vector>

#include "data/KOVDBCommunicator.h"

// A session's handle: the address of its own copy of a fresh GUID text.
// Handles are told apart by address, not by text.
using KOVDBHandle = const char*;

// One session: its reader and the texts handed out through it.
struct KOVDBSession {
    std::unique_ptr<KOVWrapper::KOVDBCommunicator> communicator;
    std::vector<std::unique_ptr<char[]>> handedOut;

    // Keeps a copy of the text for as long as the session lives.
    const char* keep(const std::string& text);
};

// Opens the database; 0 and the handle, or the open's code. Tests lower the
// busy time-out.
int kovDbCreateSession(int writable, KOVDBHandle* handle,
                       int busyTimeoutMs = KOVSqlite::kDefaultBusyTimeoutMs);
// Closes the database and frees the handle and every text handed out.
int kovDbDestroySession(KOVDBHandle handle);
// The installed versions that still have their install folder, joined with
// ","; 10 when none is, or the code of the first query that failed when that
// left none.
int kovDbGetProductInstalledVersions(KOVDBHandle handle, const char* productCode, int bitness,
                                     const char* languageFilter, const char** versions);
int kovDbGetProductInstallDir(KOVDBHandle handle, const char* productCode, const char* version,
                              int bitness, const char** installDir);
int kovDbGetProductBuildVersion(KOVDBHandle handle, const char* productCode, const char* version,
                                int bitness, const char** buildVersion);

// The pieces of a comma-joined list: blanks and tabs before a piece are
// skipped, "\\" reads as a backslash and "\," as a comma inside the piece.
std::vector<std::string> splitKovList(const std::string& list);

// True while the handle names a session.
bool kovDbHasSession(KOVDBHandle handle);
