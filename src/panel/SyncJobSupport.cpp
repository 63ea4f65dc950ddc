// What the job operations need of the panel around them: the job and
// preference look-ups, the waits, and the messages they send on their way.

#include <initializer_list>
#include <string>
#include <utility>

#include "applet/AnalyticsEventData.h"
#include "applet/AppletIds.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr std::int64_t kJobWaitMs = 1000;

}  // namespace

std::optional<std::wstring> QuillbayBLMessageProcessor::jobState(const std::wstring& cloudId) {
    PanelStateGuard guard(this);
    auto it = jobStates.find(cloudId);
    if (it == jobStates.end()) return std::nullopt;
    return it->second;
}

void QuillbayBLMessageProcessor::waitForJobsToStop(int rounds) {
    jobDestroys.waitForAnswers([this] { return canStartJobs.load(); }, rounds * kJobWaitMs);
}

void QuillbayBLMessageProcessor::sendJobDestroy(const std::wstring& cloudId,
                                                const std::wstring& requestId) {
    jobDestroys.sent(cloudId);
    jobManager.destroyJob(cloudId, requestId);
}

std::wstring QuillbayBLMessageProcessor::cloudSyncPreference(const std::wstring& cloudId) {
    PanelStateGuard guard(this);
    auto it = preferences.syncPreferences.find(cloudId);
    return it != preferences.syncPreferences.end() ? it->second.preference : L"off";
}

bool QuillbayBLMessageProcessor::ensureJobSyncFolder(FolderManager* manager,
                                                     const std::wstring& cloudId,
                                                     std::wstring& path) {
    return manager != nullptr && manager->ensureSyncFolder(cloudId, path);
}

bool QuillbayBLMessageProcessor::restoreJobFoldersAfterMoveError(const std::wstring& cloudId) {
    // The job manager restores a single folder: no alert, and only this
    // cloud's job is created again.
    return handleRestoreOnMoveError(cloudId, false, true);
}

void QuillbayBLMessageProcessor::sendSyncActionEvent(const std::wstring& trigger,
                                                     const wchar_t* action) {
    AnalyticsEventData event;
    event.eventCode = L"WEXO_SYNC_ACTION_AND_STATE";
    AnalyticsEventData::addParam(event.params, L"WEXO_Action_Triggered_From", trigger.c_str());
    AnalyticsEventData::addParam(event.params, L"WEXO_Sync_Action", action);
    AnalyticsEventData::addParam(event.params, L"WEXO_Action_Target", L"Files");
    SendAnalyticsEvent(event);
}

void QuillbayBLMessageProcessor::sendUpdateActiveCloudCompleted(const std::wstring& cloudName,
                                                                const std::wstring& cloudId) {
    const std::wstring xml = PayloadDocument::of(
        L"data", {{L"selectedCloudName", cloudName}, {L"selectedCloudId", cloudId}});
    if (xml.empty()) return;
    std::wstring reply;
    sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, L"UpdateActiveCloudCompleted", xml);
}

bool QuillbayBLMessageProcessor::isInCloudList(const std::wstring& cloudId) {
    if (cloudId.empty()) return false;
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    return clouds.find(cloudId) != clouds.end();
}

void QuillbayBLMessageProcessor::signalShutDown() {
    isShuttingDown = true;
    shutDownEvent->set();
}
