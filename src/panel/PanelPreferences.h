#pragma once

#include <atomic>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "panel/LocalizedTextTable.h"
#include "panel/PreferenceTexts.h"
#include "platform/ThreadSafety.h"

// A cloud's cached sync preference ("on", "off" or "paused") and its sync
// folder; a cloud met for the first time reads as off.
struct CloudSyncPreference {
    std::wstring preference = L"off";
    std::wstring folderPath;
};

// The panel's preference data, held by the processor as preferences.
struct PanelPreferences {
    PanelPreferences();

    // Stands, for the thread-safety analysis, for the processor's stateLock,
    // which guards the map and the two speeds.
    mutable platform::LockRole recordsRole;
    std::atomic<bool> isDefaultFileSyncOn{false};
    std::map<std::wstring, CloudSyncPreference> syncPreferences GUARDED_BY(recordsRole);
    std::atomic<bool> showTrayNotifications{false};
    std::wstring downloadSpeed GUARDED_BY(recordsRole) = L"max";
    std::wstring uploadSpeed GUARDED_BY(recordsRole) = L"max";

    // The localised texts of the preference screens, refilled each time the
    // preferences view is built.
    static std::span<const LocalizedTextKey, kPrefTextCount> textKeys();
    std::wstring text(PrefText id) const { return texts_.text(id); }
    std::wstring text(std::wstring_view name) const { return texts_.text(name); }
    void setText(PrefText id, std::wstring value) { texts_.setText(id, std::move(value)); }

  private:
    LocalizedTextTable<PrefText, kPrefTextCount> texts_;
};
