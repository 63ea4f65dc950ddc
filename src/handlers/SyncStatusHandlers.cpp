// The sync engine's status, progress and quota messages. Statuses may
// arrive on several host threads at once: they are queued per cloud, the
// newest payload of a cloud replacing an older one that is still waiting,
// and applied one at a time, in arrival order, by whichever thread found
// nobody applying.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "applet/AppletIds.h"
#include "applet/CmdCtrClient.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/NotificationIconData.h"
#include "applet/PayloadDocument.h"
#include "applet/StatusBarData.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

using namespace std::string_view_literals;

namespace {

constexpr const wchar_t* kComponent = L"VantorUIBrindleMessageProcessor";
constexpr const wchar_t* kViewComponent = L"VantorBLMessageProcessor";

// A count or a time of a progress message: the leading decimal number of its
// text, 0 when there is none, clamped to the 32-bit range. No count or time
// is below zero, so a negative one is taken as absent, like a missing
// element: the record keeps what it had and the text keeps its placeholder.
std::optional<std::int32_t> progressValue(bool found, const std::wstring& text) {
    if (!found) return std::nullopt;
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value < 0) return std::nullopt;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// A byte count as the engine writes it: an unsigned 64-bit decimal. What
// does not fit a signed 64-bit value (2^63 and more, or a negative text read
// as unsigned) counts as 0, as does a missing value.
std::int64_t byteCount(const std::wstring& text) {
    if (text.empty()) return 0;
    errno = 0;
    const unsigned long long value = std::wcstoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > static_cast<unsigned long long>(INT64_MAX)) return 0;
    return static_cast<std::int64_t>(value);
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::SyncStatusFromSyncCore(HandlerResult& result,
                                                                  const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved sync status from Brindle: %ls", payload);
    if (!isPanelOperational()) {
        hostLog(kLogError, kComponent, L"",
                L"Ignoring sync status message recieved when user is not signed in or "
                L"brindlelaunch or panel frozen not recieved");
        return answerStatus(result, Status::kSuccess);
    }
    SyncStatusReport report(payload);
    if (!report.loaded) {
        hostLog(kLogError, kComponent, L"",
                L"Ignoring invalid xml from brindle for SyncStatusFromSyncCore: %ls", payload);
        return answerStatus(result, Status::kFailure);
    }
    // Queued behind a drain, the status is applied by the draining thread
    // and this one answers at once.
    if (statusQueue.enqueue(std::move(report))) drainStatusQueue();
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::drainStatusQueue() {
    while (std::optional<SyncStatusQueue::Entry> next = statusQueue.takeNext()) {
        try {
            applyQueuedStatus(next->cloudId, next->report);
        } catch (const std::exception& e) {
            // One status that fails must not leave the others queued for good.
            hostLog(kLogError, kComponent, L"", L"Applying a sync status failed: %s", e.what());
        } catch (...) {
            hostLog(kLogError, kComponent, L"", L"Applying a sync status failed: %s",
                    "unknown exception");
        }
    }
}

void QuillbayBLMessageProcessor::applyQueuedStatus(const std::wstring& cloudId,
                                                   const SyncStatusReport& report) {
    hostLog(kLogTrace, kComponent, L"", L"Processing '%ls' syncstatus in sync status from Brindle.",
            report.payload);
    hostLog(kLogTrace, kComponent, L"", L"Recieved '%ls' status in sync status from Brindle.",
            report.status);
    std::int32_t major;
    std::int32_t minor;
    if (!report.majorState.empty() && !report.minorState.empty()) {
        hostLog(kLogInfo, kComponent, L"",
                L"Recieved '%ls' majorState in sync status from Brindle.", report.majorState);
        hostLog(kLogInfo, kComponent, L"",
                L"Recieved '%ls' minorstate in sync status from Brindle.", report.minorState);
        major = syncState.majorStateValue(report.majorState);
        minor = syncState.minorStateValue(report.minorState);
    } else {
        major = syncState.majorStateValue(L"error");
        minor = syncState.minorStateValue(report.status);
    }
    ApplySyncStatus(cloudId, static_cast<std::uint32_t>(major), minor, report);
}

void QuillbayBLMessageProcessor::ApplySyncStatus(const std::wstring& cloudId, std::uint32_t major,
                                                 std::int32_t minor, const std::wstring& payload) {
    if (!stateManager.mapToBrindleState(cloudId, major, minor)) return;
    ApplyStoredBrindleState(cloudId, SyncStatusReport(payload));
}

void QuillbayBLMessageProcessor::ApplySyncStatus(const std::wstring& cloudId, std::uint32_t major,
                                                 std::int32_t minor,
                                                 const SyncStatusReport& report) {
    if (!stateManager.mapToBrindleState(cloudId, major, minor)) return;
    ApplyStoredBrindleState(cloudId, report);
}

void QuillbayBLMessageProcessor::ApplyStoredBrindleState(const std::wstring& cloudId,
                                                         const SyncStatusReport& report) {
    BrindleState state;
    {
        PanelStateGuard lock(this);
        state = static_cast<BrindleState>(syncState.record(cloudId).brindleState);
        // Reading the preference creates a missing entry, as "off".
        const std::wstring preference = preferences.syncPreferences[cloudId].preference;
        syncState.setBrindleState(cloudId, state, preference == L"on", preference);
    }
    UpdateViewState(state, report, cloudId);
}

HandlerResult& QuillbayBLMessageProcessor::SyncStatusResponseFromSyncCore(
    HandlerResult& result, const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"",
            L"Recieved syncstatusResponse from Brindle - handled separately only for "
            L"idle-item_errors and stopped-connectivity: %ls",
            payload);
    XMLParser parser;
    if (!parser.initWithXMLString(payload)) {
        hostLog(kLogError, kComponent, L"",
                L"Ignoring invalid xml from brindle for SyncStatusResponseFromSyncCore: %ls",
                payload);
        return answerStatus(result, Status::kFailure);
    }
    std::wstring majorName;
    std::wstring minorName;
    parser.stringValueForXQuery(L"//message/majorstate"sv, majorName);
    parser.stringValueForXQuery(L"//message/minorstate"sv, minorName);
    // The quota handler asks for the status after every quota message; only
    // the first connectivity stop after the UI quit may notify.
    if (!(notifyConnectivityStop && majorName == L"stopped" && minorName == L"connectivity")) {
        notifyConnectivityStop = false;
        XmlElement root;
        if (parser.getRootNode(root)) parser.addChildToNode(L"doNotNotify", L"true", root);
    }
    std::wstring document;
    parser.getXMLString(document);
    HandlerResult inner;
    SyncStatusFromSyncCore(inner, document);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::SyncProgressFromSyncCore(HandlerResult& result,
                                                                    const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved sync progress from Brindle: %ls", payload);
    XMLParser parser;
    if (!parser.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);

    std::wstring cloudId;
    std::wstring items;
    std::wstring total;
    std::wstring timeLeft;
    XMLParser::XQueryRead reads[] = {{L"//message/cloudid"sv, &cloudId},
                                     {L"//message/items"sv, &items},
                                     {L"//message/total"sv, &total},
                                     {L"//message/timeleft"sv, &timeLeft}};
    parser.stringValuesForXQueries(reads);
    const std::optional<std::int32_t> filesSynced = progressValue(reads[1].found, items);
    const std::optional<std::int32_t> totalFiles = progressValue(reads[2].found, total);
    const std::optional<std::int32_t> seconds = progressValue(reads[3].found, timeLeft);
    StatusBarData bar;
    bar.message = syncState.text(SyncText::StatusBarSyncingText);
    bar.progress = syncState.text(SyncText::StatusBarSyncingTimeLeftText);
    std::int32_t viewState;
    {
        PanelStateGuard lock(this);
        CloudSyncRecord& record = syncState.record(cloudId);
        if (filesSynced) record.filesSynced = *filesSynced;
        if (totalFiles) record.totalFiles = *totalFiles;
        if (seconds) record.secondsLeft = *seconds;
        viewState = record.viewState;
    }
    if (filesSynced) StringUtils::replaceAll(bar.message, L"@#<filesSynced>@#"sv, items);
    if (totalFiles) StringUtils::replaceAll(bar.message, L"@#<totalFiles>@#"sv, total);
    if (seconds) {
        std::wstring text;
        std::int32_t amount;
        if (*seconds / 60 == 0) {
            text = syncState.text(SyncText::SecondText);
            amount = *seconds;
        } else if (*seconds / 60 / 60 == 0) {
            text = syncState.text(SyncText::MinuteText);
            amount = *seconds / 60;
        } else {
            text = syncState.text(SyncText::HourText);
            amount = *seconds / 60 / 60;
        }
        StringUtils::replaceAll(text, L"@#<time>@#"sv, StringUtils::decimalText(amount));
        StringUtils::replaceAll(bar.progress, L"@#<timeLeft>@#"sv, text);
    }
    bar.imageType = StatusBarData::kImageSpinner;
    bar.actionType = StatusBarData::kActionPause;
    bar.onActionMessage = L"StatusBarPauseSync";
    bar.actionReceiver = {kQuillbayBLId, L"1.0", appletInstanceID};

    if (viewState == WV_STATE_SYNCING && isPanelOperational()) {
        if (blContainerClient) blContainerClient->showStatusBar(bar);
        File_Syncing_Status(cloudId);
        isProgressStatusBarShown = true;
        if (blContainerClient) {
            NotificationIconData icon;
            icon.iconType = NotificationIconData::kSync;
            blContainerClient->changeNotificationIcon(icon);
        }
    }
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::File_Syncing_Status(const std::wstring& cloudId) {
    std::int32_t filesSynced;
    std::int32_t totalFiles;
    {
        PanelStateGuard lock(this);
        const CloudSyncRecord& record = syncState.record(cloudId);
        filesSynced = record.filesSynced;
        totalFiles = record.totalFiles;
    }
    const std::wstring text = PayloadDocument::build(L"data", [&](auto& document) {
        document.addInt(L"fileSynced"sv, filesSynced);
        document.addInt(L"totalFiles"sv, totalFiles);
    });
    if (text.empty()) return;
    hostLog(kLogInfo, kViewComponent, L"",
            L"Inside File_Syncing_Status: Sending updateView xml to ui :  %ls", text);
    std::wstring reply;
    // Made once: every progress message sends this.
    static const std::wstring kTarget = kQuillbayUIId;
    static const std::wstring kVersion = kQuillbayUIVersion;
    static const std::wstring kName = L"File_Syncing_Status";
    sendToAppletAsync(reply, kTarget, kVersion, kName, text);
}

HandlerResult& QuillbayBLMessageProcessor::QuotaResponseFromSyncCore(HandlerResult& result,
                                                                     const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved quota response from Brindle: %ls", payload);
    if (!isSignedIn) return answerStatus(result, Status::kFailure);
    XMLParser parser;
    if (!parser.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    std::wstring cloudId;
    std::wstring total;
    std::wstring used;
    XMLParser::XQueryRead reads[] = {{L"//message/cloudid"sv, &cloudId},
                                     {L"//message/total"sv, &total},
                                     {L"//message/used"sv, &used}};
    parser.stringValuesForXQueries(reads);
    if (!reads[0].found) return answerStatus(result, Status::kFailure);
    jobManager.getJobStatus(cloudId, appletInstanceID);

    hostLog(kLogTrace, kComponent, L"",
            L"Recieved totalSpace:'%ls' in quota response from Brindle.", total);
    hostLog(kLogInfo, kComponent, L"", L"Recieved usedSpace:'%ls' in quota response from Brindle.",
            used);
    {
        PanelStateGuard lock(this);
        CloudSyncRecord& record = syncState.record(cloudId);
        record.totalSpace = byteCount(total);
        record.usedSpace = byteCount(used);
    }
    UpdateQuotaString(cloudId);
    UpdateView(L"");
    return answerStatus(result, Status::kSuccess);
}

bool QuillbayBLMessageProcessor::requestQuotaForCloud(const std::wstring& cloudId) {
    if (!cloudId.empty()) {
        jobManager.getJobQuota(cloudId, appletInstanceID);
        return true;
    }
    std::map<std::wstring, std::wstring> jobs;
    {
        PanelStateGuard lock(this);
        jobs = jobStates;
    }
    for (const auto& [id, jobState] : jobs) {
        if (!jobState.empty()) jobManager.getJobQuota(id, appletInstanceID);
    }
    return true;
}

bool QuillbayBLMessageProcessor::refreshCloudInfo(bool withPreferences,
                                                  const std::wstring& cloudId) {
    if (cloudId.empty()) {
        std::map<std::wstring, std::wstring> jobs;
        {
            PanelStateGuard lock(this);
            jobs = jobStates;
        }
        for (const auto& [id, jobState] : jobs) {
            if (jobState.empty()) continue;
            if (withPreferences) requestBrindlePreferences();
            requestQuotaForCloud(id);
        }
        return true;
    }
    bool on;
    {
        PanelStateGuard lock(this);
        // Reading the preference creates a missing entry, as "off".
        on = preferences.syncPreferences[cloudId].preference == L"on";
    }
    if (on) {
        if (withPreferences) requestBrindlePreferences();
        requestQuotaForCloud(cloudId);
    }
    return true;
}
