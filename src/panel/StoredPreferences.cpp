// The panel's stored preferences: its cached copies of them, each cloud's
// sync preference, the hub's global default of file sync and the installed
// sync package's version shown beside them.

#include <map>
#include <mutex>
#include <string>

#include "applet/AppletIds.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "panel/K4Prefs.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "utils/FileUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"QuillbayBLMessageProcessor";
using PrefKeys::kFilesAppId;

}  // namespace

bool QuillbayBLMessageProcessor::isTrayNotificationEnabled() {
    // Read outside stateLock: each read takes the database manager's lock.
    std::map<std::wstring, std::wstring> statuses;
    std::map<std::wstring, std::wstring> paths;
    if (dataManager) {
        for (const auto& entry : tqePrivate.getCloudsMap()) {
            std::wstring status;
            if (dataManager->getSyncStatus(entry.first, status)) statuses[entry.first] = status;
            std::wstring path;
            if (dataManager->getSyncFolderPath(entry.first, path)) paths[entry.first] = path;
        }
    }
    {
        PanelStateGuard lock(this);
        for (const auto& [cloudId, status] : statuses)
            preferences.syncPreferences[cloudId].preference = status;
        for (const auto& [cloudId, path] : paths)
            preferences.syncPreferences[cloudId].folderPath = path;
    }
    preferences.showTrayNotifications =
        K4Prefs::getValue(PrefKeys::kNotificationsAppId, PrefKeys::kShowTrayNotifications, L"1",
                          false) == L"1";
    return true;
}

void QuillbayBLMessageProcessor::readDefaultFileSyncPreference(std::wstring& preference) {
    // The marker's presence alone says that the hub keeps global defaults;
    // the file itself is never read.
    std::wstring marker;
    if (!FileUtils::getSpecialFolderPath(platform::kCsidlLocalAppData, marker) || marker.empty())
        return;
    if (!FileUtils::appendPath(marker, L"Orvane") || !FileUtils::appendPath(marker, L"QUIB") ||
        !FileUtils::appendPath(marker, std::wstring(kFilesAppId) + L".default.prefs"))
        return;
    if (!platform::pathExists(marker)) return;

    const std::wstring state = K4Prefs::getValue(kFilesAppId, L"fileSyncState", L"RESUMED", true);
    const std::wstring sync = K4Prefs::getValue(kFilesAppId, L"fileSync", L"ON", true);
    if (sync != L"ON") {
        preference = L"off";
    } else {
        preference = state == L"RESUMED" ? L"on" : L"paused";
    }
}

void QuillbayBLMessageProcessor::changeSyncPreference(const std::wstring& cloudId,
                                                      const std::wstring& preference) {
    if (cloudId == tqePrivate.getActiveCloudId(false)) {
        PayloadDocument document(L"data");
        document.add(L"syncPreference", preference);
        std::wstring reply;
        sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"ChangeSyncPreference",
                     document.text());
    }
    {
        PanelStateGuard lock(this);
        preferences.syncPreferences[cloudId].preference = preference;
    }
    // The preference holds for this session either way; the next start would
    // read the old one.
    if (!dataManager || !dataManager->setSyncStatus(cloudId, preference)) {
        hostLog(kLogSevere, kComponent, L"",
                L"Sync preference %ls of cloudId %ls could not be stored", preference, cloudId);
    }
}

bool QuillbayBLMessageProcessor::GetSyncVersionDisplayText(std::wstring& text) {
    const std::optional<std::wstring> build =
        installedSyncBuildVersion ? installedSyncBuildVersion() : std::nullopt;
    if (!build || build->empty()) return false;
    text = L"Tessaly Sync " + *build;
    return true;
}
