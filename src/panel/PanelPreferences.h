#pragma once

#include <atomic>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "panel/LocalizedTextTable.h"
#include "panel/PreferenceTexts.h"

// A cloud's cached sync preference ("on", "off" or "paused") and its sync
// folder; a cloud met for the first time reads as off.
struct CloudSyncPreference {
    std::wstring preference = L"off";
    std::wstring folderPath;
};

// The panel's preference data, held by the processor as preferences.
struct PanelPreferences {
    PanelPreferences();

    std::atomic<bool> isDefaultFileSyncOn{false};
    // Guarded by the processor's stateLock, as are the two speeds.
    std::map<std::wstring, CloudSyncPreference> syncPreferences;
    std::atomic<bool> showTrayNotifications{false};
    std::wstring downloadSpeed = L"max";
    std::wstring uploadSpeed = L"max";

    // The localised texts of the preference screens, refilled each time the
    // preferences view is built.
    static std::span<const LocalizedTextKey, kPrefTextCount> textKeys();
    std::wstring text(PrefText id) const { return texts_.text(id); }
    std::wstring text(std::wstring_view name) const { return texts_.text(name); }
    void setText(PrefText id, std::wstring value) { texts_.setText(id, std::move(value)); }

  private:
    LocalizedTextTable<PrefText, kPrefTextCount> texts_;
};
