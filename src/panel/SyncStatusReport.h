#pragma once

#include <string>

// A status message of the sync engine with the values the panel reads from
// it, read once when it arrives: queueing it, applying it and running the
// view-state machine on it need not parse it again.
struct SyncStatusReport {
    SyncStatusReport() = default;
    // Reads the values from the payload; none when it is not XML.
    explicit SyncStatusReport(const std::wstring& payload);

    std::wstring payload;
    // Whether the payload is XML.
    bool loaded = false;
    std::wstring cloudId;
    std::wstring status;
    std::wstring majorState;
    std::wstring minorState;
    std::wstring doNotNotify;
};
