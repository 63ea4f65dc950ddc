/*
 * Keeps the preference texts in one macro list and expands it twice, into the PrefText enumerators
 * and into kPrefTextCount. Both come from the same rows, so an enumerator's value is its row's
 * zero-based position and the count is one more than the last enumerator. Inserting, removing or
 * moving a row renumbers those after it, so refer to texts by name and not by stored numbers. The
 * list macro stays defined for includers, which can expand it with an X of their own in the same
 * order.
 */
#pragma once

// The localised texts of the preference screens: member name, key as sent,
// flags, in the order in which they are fetched.

#include <cstddef>

#include "panel/LocalizedTextTable.h"

// clang-format off
#define QUILLBAY_PREFERENCE_TEXTS(X) \
    X(PreferencesChooseCloudTitle, L"$$$/Quillbay/PreferencesChooseCloudTitle", kTextInBatch) \
    X(PreferencesChooseCloudDesc, L"$$$/Quillbay/PreferencesChooseCloudDesc", kTextInBatch) \
    X(PreferencesSettingsTitle, L"$$$/Quillbay/PreferencesSettingsTitle", kTextInBatch) \
    X(PreferencesSyncing, L"$$$/Quillbay/PreferencesSyncing", kTextInBatch) \
    X(PreferencesFileSyncOffDesc, L"$$$/Quillbay/PreferencesFileSyncOffDesc", kTextInBatch) \
    X(PreferencesRadioButtonOn, L"$$$/Quillbay/PreferencesRadioButtonOn", kTextInBatch) \
    X(PreferencesRadioButtonOff, L"$$$/Quillbay/PreferencesRadioButtonOff", kTextInBatch) \
    X(PreferencesFolderLocation, L"$$$/Quillbay/PreferencesFolderLocation", kTextInBatch) \
    X(PreferencesChangeButtonWin, L"$$$/Quillbay/PreferencesChangeButtonWin", kTextInBatch) \
    X(PreferencesTransferSpeed, L"$$$/Quillbay/PreferencesTransferSpeed", kTextInBatch) \
    X(PreferencesDownload, L"$$$/Quillbay/PreferencesDownload", kTextInBatch) \
    X(PreferencesUpload, L"$$$/Quillbay/PreferencesUpload", kTextInBatch) \
    X(PreferencesOption1, L"$$$/Quillbay/PreferencesOption1", kTextInBatch) \
    X(PreferencesOption2, L"$$$/Quillbay/PreferencesOption2", kTextInBatch) \
    X(PreferencesOption3, L"$$$/Quillbay/PreferencesOption3", kTextInBatch) \
    X(PreferencesOption4, L"$$$/Quillbay/PreferencesOption4", kTextInBatch) \
    X(PreferencesNotifyTitle, L"$$$/Quillbay/PreferencesNotifyTitle", kTextInBatch) \
    X(PreferencesNotifyArea, L"$$$/Quillbay/PreferencesNotifyArea", kTextInBatch) \
    X(DirectoryChangeConfirmationTitle, L"$$$/Quillbay/DirectoryChangeConfirmationTitle", kTextInBatch) \
    X(DirectoryChangeConfirmationText, L"$$$/Quillbay/DirectoryChangeConfirmationText", kTextInBatch) \
    X(DirectoryChangeConfirmationOK, L"$$$/Quillbay/DirectoryChangeConfirmationOK", kTextInBatch) \
    X(DirectoryChangeConfirmationCancel, L"$$$/Quillbay/DirectoryChangeConfirmationCancel", kTextInBatch) \
    X(DirectoryChanging, L"$$$/Quillbay/DirectoryChanging", kTextInBatch) \
    X(NetworkDriveErrorTitle, L"$$$/Quillbay/NetworkDriveErrorTitle", kTextSingle) \
    X(NetworkDriveErrorText, L"$$$/Quillbay/NetworkDriveErrorText", kTextSingle) \
    X(NetworkDriveErrorConfirmationText, L"$$$/Quillbay/NetworkDriveErrorConfirmationText", kTextSingle)
// clang-format on

enum class PrefText : std::size_t {
// Uses only the row's name; key and flags are dropped. PreferencesChooseCloudTitle, the first row,
// becomes 0 and NetworkDriveErrorConfirmationText, the 26th, becomes 25.
#define QUILLBAY_TEXT_ID(name, key, flags) name,
    QUILLBAY_PREFERENCE_TEXTS(QUILLBAY_TEXT_ID)
#undef QUILLBAY_TEXT_ID
};

// Each row appends +1 to the leading 0, so the 26 rows add up to 26 at compile time; an empty list
// would still leave a valid 0.
inline constexpr std::size_t kPrefTextCount = 0
#define QUILLBAY_TEXT_COUNT(name, key, flags) +1
    QUILLBAY_PREFERENCE_TEXTS(QUILLBAY_TEXT_COUNT)
#undef QUILLBAY_TEXT_COUNT
    ;
