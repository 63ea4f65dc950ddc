/*
 * Builds the container's reports about the sync package and strings them into an update on the
 * manual clock. A SyncPackageReport becomes XML, the XML becomes a message, and
 * syncPackageUpdateMessages lines the messages up with growing delays. scriptSyncPackageUpdate
 * attaches that list to the install request, built once when scripted, so later changes to update
 * have no effect.
 */
#include "host/SyncPackageEvents.h"

namespace hub {

namespace {

const wchar_t* boolText(bool value) { return value ? L"true" : L"false"; }

}  // namespace

std::wstring syncPackageReportPayload(const SyncPackageReport& report) {
    std::wstring xml = L"<data>";
    auto element = [&xml](const wchar_t* name, const std::wstring& text) {
        if (!text.empty()) xml += std::wstring(L"<") + name + L">" + text + L"</" + name + L">";
    };
    // Unset and false differ here: an unset flag leaves its element out, while false writes
    // "false". A default report therefore carries freezepanel true and selfupdate false, and no
    // other element.
    if (report.freezePanel) element(L"freezepanel", boolText(*report.freezePanel));
    if (report.selfUpdate) element(L"selfupdate", boolText(*report.selfUpdate));
    element(L"eventType", report.eventType);
    element(L"errorType", report.errorType);
    element(L"progress", report.progress);
    element(L"errorCode", report.errorCode);
    return xml + L"</data>";
}

MessageRecord syncPackageReport(const SyncPackageReport& report) {
    return incomingMessage(L"FinalizeSyncWorkflow", syncPackageReportPayload(report));
}

MessageRecord syncWorkflowInit() { return incomingMessage(L"InitSyncWorkflow"); }

std::vector<LaterMessage> syncPackageUpdateMessages(const SyncPackageUpdate& update) {
    std::vector<LaterMessage> messages;
    std::int64_t at = 0;
    auto add = [&](MessageRecord message) {
        // The delays are running totals, not gaps. With the defaults, the start comes at 500, the
        // progress reports at 1000, 1500 and 2000, and the closing message at 2500.
        at += update.stepMs;
        messages.push_back({LaterMessage::When::kVirtualTime, at, std::move(message)});
    };
    add(syncPackageReport({.eventType = L"Update-Start"}));
    for (int percent : update.progressSteps) {
        add(syncPackageReport(
            {.eventType = L"Update-Progress", .progress = std::to_wstring(percent)}));
    }
    if (update.errorCode.empty()) {
        add(syncWorkflowInit());
    } else {
        add(syncPackageReport({.eventType = L"Update-Error", .errorCode = update.errorCode}));
    }
    return messages;
}

StandInHub::ScriptId scriptSyncPackageUpdate(StandInHub& hub, const SyncPackageUpdate& update) {
    ScriptedReply reply;
    reply.targetKind = L"Applet";
    reply.targetId = L"Velmorra_BL";
    reply.messageName = L"wexo.apps.installApp";
    reply.later = syncPackageUpdateMessages(update);
    return hub.script(std::move(reply));
}

}  // namespace hub
