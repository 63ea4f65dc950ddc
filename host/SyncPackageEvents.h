#pragma once

// The hub's install and update of the sync package, played by the stand-in
// hub: the container's reports ("FinalizeSyncWorkflow") while the package is
// installed or updated, and its word that syncing may start again
// ("InitSyncWorkflow"). The apps panel (Velmorra_BL) answers the panel's
// retry ("wexo.apps.installApp") by playing a whole update.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/HubRecords.h"
#include "host/StandInHub.h"

namespace hub {

// One report; an element whose field is empty (or unset) is left out.
struct SyncPackageReport {
    // "Waiting", "Install-Start", "Install-Progress", "Install-Error",
    // "Update-Start", "Update-Progress" or "Update-Error".
    std::wstring eventType{};
    std::optional<bool> selfUpdate = false;
    std::optional<bool> freezePanel = true;
    std::wstring progress{};
    std::wstring errorType{};
    std::wstring errorCode{};
};

// The report document: root data with freezepanel, selfupdate, eventType,
// errorType, progress and errorCode.
std::wstring syncPackageReportPayload(const SyncPackageReport& report);
// The report as the container sends it.
MessageRecord syncPackageReport(const SyncPackageReport& report);
MessageRecord syncWorkflowInit();

struct SyncPackageUpdate {
    // The progress reported, in percent, between the start and the end.
    std::vector<int> progressSteps = {25, 50, 100};
    // An error code ends the update with "Update-Error" instead of
    // "InitSyncWorkflow".
    std::wstring errorCode{};
    // Virtual milliseconds between the reports.
    std::int64_t stepMs = 500;
};

// The reports of an update, in order, each stepMs after the one before.
std::vector<LaterMessage> syncPackageUpdateMessages(const SyncPackageUpdate& update);
// The apps panel plays an update each time the panel asks it to install the
// sync package.
StandInHub::ScriptId scriptSyncPackageUpdate(StandInHub& hub, const SyncPackageUpdate& update);

}  // namespace hub
