#pragma once

#include <string>

// The context of one sync error dialog on screen, kept so that it can be
// shown again after the panel UI restarts.
struct SyncErrorDialogRecord {
    std::wstring cloudId;
    std::wstring name;
    std::wstring location;
    std::wstring errorType;
    std::wstring reason;
};
