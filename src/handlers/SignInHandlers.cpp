// Sign-in: the sync engine's authorisation, the container's word that
// sign-in is complete (the two arrive in either order, on different host
// threads), and the work done once per sign-in when both are in.

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "panel/K4Prefs.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIContainerMessageProcessor";
constexpr const wchar_t* kQuillbayComponent = L"QUILLBAY";
constexpr const wchar_t* kFilesAppId = L"com.orvane.wex.files";
constexpr std::int64_t kSignInWaitMs = 20000;
constexpr int kJobDestroyWaitRounds = 2;

}  // namespace

// ---- Authorisation ----------------------------------------------------------

HandlerResult& QuillbayBLMessageProcessor::AuthGrantResponseFromSyncCore(
    HandlerResult& result, const std::wstring& payload) {
    XMLParser document;
    const bool loaded = document.initWithXMLString(payload);
    const std::wstring status =
        loaded ? document.textForXQuery(L"//message/status") : std::wstring();
    const bool hasBucket = loaded && document.nodeExistsXQuery(L"//message/bucketid");
    const std::wstring bucket =
        hasBucket ? document.textForXQuery(L"//message/bucketid") : std::wstring();
    // The answer may carry the user's tokens; the status and the bucket are
    // all the log needs.
    hostLog(kLogInfo, kComponent, L"",
            L"Recieved AuthGrantResponseFromSyncCore from Brindle: status: %ls, bucketid: %ls",
            loaded ? status : std::wstring(L"(not XML)"), bucket);
    if (!loaded) return answerStatus(result, Status::kFailure);

    if (hasBucket) {
        PanelStateGuard lock(this);
        bucketId = bucket;
    }
    if (status == L"success") {
        isBrindleReady = true;
        jobManager.resetReadyWait();
        ReenableUnauthorizedJobs();
    }

    // Two answers on two threads: only the first runs the work.
    const std::optional<std::uint64_t> generation = signInSession.begin();
    if (!generation) return answerStatus(result, Status::kSuccess);

    if (K4Prefs::getValue(kFilesAppId, L"activeCloudId", L"", false) == L"public") {
        K4Prefs::setValue(kFilesAppId, L"activeCloudId", kPublicCloudId);
    }

    if (!waitForSignInComplete(*generation)) return answerStatus(result, Status::kSuccess);
    performTaskAfterSignInComplete();
    return answerStatus(result, Status::kSuccess);
}

bool QuillbayBLMessageProcessor::waitForSignInComplete(std::uint64_t generation) {
    const SignInSession::Wait outcome =
        signInSession.waitForCompletion(generation, kSignInWaitMs, [] {
            hostLog(kLogInfo, L"TqePrivate", L"",
                    L"SigninComplete is not executed yet hence waiting for the event..");
        });
    switch (outcome) {
        case SignInSession::Wait::kSignedOut:
            return signedOutWhileSigningIn();
        case SignInSession::Wait::kSignalled:
            hostLog(kLogInfo, kComponent, L"",
                    L"SignInComplete executed sucessfully. Start performing task");
            break;
        case SignInSession::Wait::kTimedOut:
            hostLog(kLogError, kComponent, L"",
                    L"Wait for SignInComplete timedout... Start performing task");
            break;
        case SignInSession::Wait::kAlreadyComplete:
        case SignInSession::Wait::kOther:
            break;
    }
    return true;
}

bool QuillbayBLMessageProcessor::signedOutWhileSigningIn() {
    hostLog(kLogWarning, kComponent, L"",
            L"User signed out while waiting for SignInComplete; not performing the task after "
            L"signin");
    return false;
}

void QuillbayBLMessageProcessor::endSignInSession() { signInSession.end(); }

HandlerResult& QuillbayBLMessageProcessor::AuthInvalidateResponseFromSyncCore(
    HandlerResult& result, const std::wstring& payload) {
    XMLParser document;
    const bool loaded = document.initWithXMLString(payload);
    const std::wstring status =
        loaded ? document.textForXQuery(L"//message/status") : std::wstring();
    hostLog(kLogTrace, kComponent, L"",
            L"Recieved AuthInvalidateResponseFromSyncCore from Brindle: status: %ls",
            loaded ? status : std::wstring(L"(not XML)"));
    if (!loaded) return answerStatus(result, Status::kFailure);
    if (status == L"success") isBrindleReady = false;
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::ReenableUnauthorizedJobs() {
    std::set<std::wstring> cloudIds;
    {
        PanelStateGuard lock(this);
        auto it = disabledJobsByReason.find(L"unauthorized");
        if (it == disabledJobsByReason.end() || it->second.empty()) return;
        cloudIds = it->second;
    }
    hostLog(kLogTrace, kQuillbayComponent, L"",
            L"Got the response from brindle that auth has been updated and should try to enable "
            L"the jobs which were disabled due to auth failures");
    // The answer to each enable request keeps the set up to date.
    for (const std::wstring& cloudId : cloudIds) {
        TurnSyncOnOrResume(false, std::wstring(L"Files"), cloudId, false);
    }
}

// ---- Sign-in complete -------------------------------------------------------

HandlerResult& QuillbayBLMessageProcessor::SignInComplete(HandlerResult& result,
                                                          const std::wstring& /*payload*/) {
    hostLog(kLogInfo, kQuillbayComponent, L"", L"Inside SignInComplete");
    isPanelHidden = isPanelUIHidden();
    signInSession.complete();
    return answerStatus(result, Status::kSuccess);
}

// ---- The work after sign-in -------------------------------------------------

void QuillbayBLMessageProcessor::performTaskAfterSignInComplete() {
    hostLog(kLogInfo, kComponent, L"", L"Inside performTaskAfterSignInComplete");
    // The user's records and each cloud's rows go to the file in one commit.
    FileSyncDataManager::WriteBatch batch(dataManager.get());

    std::wstring profileXml;
    if (blContainerClient) {
        blContainerClient->send(profileXml, L"GetUserProfileXml", L"", false, false, false);
    }
    if (profileXml.empty()) {
        hostLog(kLogInfo, kComponent, L"", L"User profile is empty");
        SendShowGlobalErrorScreen();
        return;
    }
    hostLog(kLogInfo, kComponent, L"", L"User profile received successfully");
    UserProfile profile;
    {
        XMLParser document;
        document.initWithXMLString(profileXml);
        profile.accountType = document.textForXQuery(L"//profileData/AccountType");
        profile.email = document.textForXQuery(L"//profileData/Email");
        profile.userId = document.textForXQuery(L"//profileData/UserID");
    }
    std::wstring bucket;
    {
        PanelStateGuard lock(this);
        userProfile = profile;
        bucket = bucketId;
    }
    if (dataManager) dataManager->setCurrentUser(profile);

    if (!folderManager.initializeFolders(profile, tqePrivate.getCloudIdNameMap(), bucket)) {
        SendShowGlobalErrorScreen();
        return;
    }

    const bool usable = !isQuillbayMaskedViaServiceConfig && isQuillbayEnabled;
    const bool privateUsable = !isQuillbayMaskedViaServiceConfig && isTQEPEnabled;
    const bool cloudStateBroadcast = tqePrivate.refreshCloudState(usable, privateUsable);

    jobManager.setUserProfile(profile);
    jobManager.setCommandCentreClient(cmdCtrClient.get());
    jobManager.setDataManager(dataManager.get());
    isSignedIn = true;

    InitCloudEntries();
    {
        PanelStateGuard lock(this);
        syncToggleInFlight.clear();
        itemErrorsByCloud.clear();
        jobStates.clear();
        disabledJobsByReason.clear();
    }
    syncErrorDialogs.clearRecords();
    clearStatusQueue();

    migrateSyncPreference();
    isTrayNotificationEnabled();

    if (!isBrindleRunning) {
        hostLog(kLogInfo, kComponent, L"",
                L"Brindle is not launched when we received signin complete");
        return;
    }
    hostLog(kLogInfo, kComponent, L"", L"Registering observers with brindle from signin complete");
    SendObserverCreate();
    canStartJobs = false;
    const std::wstring activeCloudId = tqePrivate.getActiveCloudId();
    DestroyJobsOfAllClouds(activeCloudId);
    waitForJobsToStop(kJobDestroyWaitRounds);
    ApplyStoredSyncPreference(activeCloudId);
    if (!activeCloudId.empty() && !cloudStateBroadcast) {
        tqePrivate.broadcastUpdateActiveCloud(activeCloudId, true);
    }
    UpdateView(activeCloudId);
}

void QuillbayBLMessageProcessor::clearStatusQueue() { statusQueue.clear(); }

void QuillbayBLMessageProcessor::migrateSyncPreference() {
    if (isQuillbayMaskedViaServiceConfig || !isQuillbayEnabled) return;
    if (K4Prefs::getValue(kFilesAppId, L"hasMigrated", L"false", false) != L"false") return;
    hostLog(kLogInfo, kQuillbayComponent, L"",
            L"We are doing the migration activity for sync preference");
    K4Prefs::setValue(kFilesAppId, L"hasMigrated", L"true");

    std::wstring preference = preferences.isDefaultFileSyncOn ? L"on" : L"off";
    readDefaultFileSyncPreference(preference);
    std::vector<std::wstring> cloudIds;
    for (const auto& entry : tqePrivate.getCloudsMap()) cloudIds.push_back(entry.first);
    writeMigratedSyncPreference(cloudIds, tqePrivate.getActiveCloudId(), preference);
    hostLog(kLogInfo, kQuillbayComponent, L"",
            L"Migration activity is completed for sync preference");
}

void QuillbayBLMessageProcessor::writeMigratedSyncPreference(
    const std::vector<std::wstring>& cloudIds, const std::wstring& activeCloudId,
    const std::wstring& preference) {
    if (cloudIds.empty() || !dataManager) return;
    std::wstring target = activeCloudId;
    if (std::find(cloudIds.begin(), cloudIds.end(), target) == cloudIds.end()) {
        target = *std::min_element(cloudIds.begin(), cloudIds.end());
    }
    for (const std::wstring& cloudId : cloudIds) {
        dataManager->setSyncStatus(cloudId, cloudId == target ? preference : L"off");
    }
}

// ---- Per-cloud entries ------------------------------------------------------

void QuillbayBLMessageProcessor::InitCloudEntries() {
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    std::vector<std::wstring> cloudIds;
    {
        PanelStateGuard lock(this);
        for (const auto& [cloudId, cloud] : clouds) {
            cloudIds.push_back(cloudId);
            syncState.cloudRecords.try_emplace(cloudId);
            preferences.syncPreferences.try_emplace(cloudId);
            viewPublisher.addCloud(cloudId);
            itemErrorsByCloud.try_emplace(cloudId);
        }
    }
    syncErrorDialogs.clearShown(cloudIds);
    {
        NamedLockGuard guard(recentlyChangedFilesLock);
        for (const auto& entry : clouds) {
            recentlyChangedFiles.try_emplace(entry.first);
            idleCompleteByCloud[entry.first] = true;
        }
    }
    for (const auto& entry : clouds) {
        if (tqePrivate.getJobCreationResult(entry.first) == 0) {
            tqePrivate.setJobCreationResult(entry.first, 3);
        }
    }
}

void QuillbayBLMessageProcessor::resetCloudMaps() {
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    {
        // The records' file lists belong to the file-event handler's lock.
        NamedLockGuard files(recentlyChangedFilesLock);
        PanelStateGuard lock(this);
        for (const auto& entry : clouds) {
            const std::wstring& cloudId = entry.first;
            if (auto it = syncState.cloudRecords.find(cloudId); it != syncState.cloudRecords.end())
                it->second = CloudSyncRecord();
            if (auto it = preferences.syncPreferences.find(cloudId);
                it != preferences.syncPreferences.end())
                it->second = CloudSyncPreference();
            viewPublisher.resetSentIfKnown(cloudId);
            if (auto it = itemErrorsByCloud.find(cloudId); it != itemErrorsByCloud.end())
                it->second.clear();
        }
        syncToggleInFlight.clear();
    }
    clearStatusQueue();
}
