#include "data/JobManager.h"

#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/MessageRequest.h"
#include "applet/PayloadDocument.h"
#include "platform/Clock.h"
#include "platform/FileShell.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"JobManager";

// An existing folder with nothing in it: the engine may then drop what it
// remembers of the folder's earlier contents.
bool isEmptyDirectory(const std::wstring& path) {
    if (path.empty() || !platform::isDirectory(path)) return false;
    std::vector<platform::DirEntry> entries;
    return platform::listDirectory(path, entries, true) && entries.empty();
}

// The last component of a path and the folder that holds it.
void splitFolderPath(const std::wstring& path, std::wstring& name, std::wstring& location) {
    std::wstring trimmed = path;
    FileUtils::normalizePath(trimmed);
    const auto separator = trimmed.find_last_of(platform::kPathSeparator);
    name = separator == std::wstring::npos ? trimmed : trimmed.substr(separator + 1);
    location = trimmed;
    if (!FileUtils::getParentDirectory(location)) location.clear();
}

}  // namespace

JobManager::JobManager(Panel& panel) : panel_(&panel) {}

JobManager::~JobManager() {
    cmdCtrClient_ = nullptr;
    dataManager_ = nullptr;
}

void JobManager::setJobName(const std::wstring& name) {
    platform::LockGuard lock(mutex_);
    jobName_ = name;
}

std::wstring JobManager::jobName() {
    platform::LockGuard lock(mutex_);
    return jobName_;
}

void JobManager::setUserProfile(const UserProfile& profile) {
    platform::LockGuard lock(mutex_);
    userProfile_ = profile;
}

UserProfile JobManager::userProfile() {
    platform::LockGuard lock(mutex_);
    return userProfile_;
}

void JobManager::setCommandCentreClient(const CmdCtrClient* client) { cmdCtrClient_ = client; }

void JobManager::setDataManager(FileSyncDataManager* dataManager) { dataManager_ = dataManager; }

JobManager::RequestHeader JobManager::requestHeader() {
    platform::LockGuard lock(mutex_);
    return {userProfile_.userId, jobName_};
}

namespace {

// The five children every request starts with.
template <typename Document>
void addRequestStart(Document& document, const JobManager::RequestHeader& header,
                     const std::wstring& cloudId, const std::wstring& requestId,
                     const std::wstring& type) {
    document.add(L"userid", header.userId);
    document.add(L"cloudid", cloudId);
    document.add(L"requestid", requestId);
    document.add(L"job", header.job);
    document.add(L"type", type);
}

}  // namespace

void JobManager::appendCloudParameters(PayloadDocument& document, const std::wstring& cloudId) {
    XmlElement parameters;
    if (!document.add(L"cloudparameters", L"", document.root(), parameters)) return;
    if (cloudId == kPublicCloudId) {
        document.add(L"sharelink", L"true", parameters);
        return;
    }
    Panel* panel = panel_;
    const TqeCloudInfo info = panel->cloudInfo(cloudId);
    document.add(L"quota", info.quota, parameters);
    if (!info.jump.empty()) document.add(L"jump", info.jump, parameters);
    document.add(L"sharelink", info.shareLink, parameters);
    if (!info.jumpTargetClientId.empty())
        document.add(L"jumptargetclientid", info.jumpTargetClientId, parameters);
}

void JobManager::resetReadyWait() { readyWaitRanOut_ = false; }

void JobManager::waitForSyncEngine() {
    Panel* panel = panel_;
    if (readyWaitRanOut_ || panel->isSyncEngineReady()) return;
    for (int round = 0; round < kReadyWaitRounds; ++round) {
        platform::clock().sleepMs(kReadyWaitMs);
        if (panel->isSyncEngineReady()) return;
    }
    readyWaitRanOut_ = true;
    hostLog(kLogError, kComponent, L"",
            L"Brindle is not ready after %d ms; job requests are sent without waiting until it is",
            kReadyWaitRounds * kReadyWaitMs);
}

void JobManager::sendRequest(const std::wstring& xml, const std::wstring& cloudId,
                             const std::wstring& type, const wchar_t* what, int logLevel) {
    waitForSyncEngine();
    hostLog(logLevel, kComponent, L"", L"xml to brindle for %ls for cloudId : %ls  is : %ls", what,
            cloudId, xml);
    const CmdCtrClient* client = cmdCtrClient_.load();
    if (client == nullptr) {
        // Only before the processor has its clients; the request cannot go anywhere.
        hostLog(kLogError, kComponent, L"",
                L"No command-centre client: %ls for cloudId : %ls dropped", type, cloudId);
        return;
    }
    client->sendToBRDL(type, xml);
}

void JobManager::sendSimpleRequest(const std::wstring& cloudId, const std::wstring& requestId,
                                   const std::wstring& type, const wchar_t* what) {
    const RequestHeader header = requestHeader();
    const std::wstring xml = PayloadDocument::build(L"message", [&](auto& document) {
        addRequestStart(document, header, cloudId, requestId, type);
    });
    sendRequest(xml, cloudId, type, what, kLogTrace);
}

bool JobManager::prepareLocalFolder(const std::wstring& cloudId, std::wstring& localPath,
                                    FolderManager* folderManager, bool showDialog) {
    Panel* panel = panel_;
    if (panel->ensureSyncFolder(folderManager, cloudId, localPath)) return true;
    if (showDialog) {
        std::wstring name, location;
        splitFolderPath(panel->cachedSyncFolderPath(cloudId), name, location);
        hostLog(kLogWarning, kComponent, L"",
                L"Showing folder creation failed dialog from job manager");
        panel->showFolderCreationFailedDialog(cloudId, L"JobCreationFailure", name, location);
    }
    return false;
}

bool JobManager::createJob(const std::wstring& cloudId, const std::wstring& requestId,
                           FolderManager* folderManager, const std::wstring& syncUrl,
                           const std::wstring& viewUrl, const std::wstring& persistencePolicy) {
    // Not written straight out: building it may show a dialog, which must
    // not happen twice.
    PayloadDocument document(L"message");
    if (!document.isValid()) return false;
    addRequestStart(document, requestHeader(), cloudId, requestId, kCreate);
    document.add(L"remotepath", L"/files");

    std::wstring localPath;
    if (!prepareLocalFolder(cloudId, localPath, folderManager, true)) return false;
    document.add(L"localpath", localPath);

    if (cloudId != kPublicCloudId) {
        document.add(L"syncurl", syncUrl);
        document.add(L"viewurl", viewUrl);
    }
    appendCloudParameters(document, cloudId);
    if (persistencePolicy != L"default") document.add(L"persistencepolicy", persistencePolicy);
    document.add(L"showstatusicons", L"true");
    document.add(L"showmenus", L"true");
    if (isEmptyDirectory(localPath)) document.add(L"droplocalstate", L"true");

    sendRequest(document.text(), cloudId, kCreate, L"creating job", kLogInfo);
    return true;
}

void JobManager::destroyJob(const std::wstring& cloudId, const std::wstring& requestId) {
    sendSimpleRequest(cloudId, requestId, kDestroy, L"destroying job");
}

void JobManager::enableJob(const std::wstring& cloudId, const std::wstring& requestId) {
    sendSimpleRequest(cloudId, requestId, kEnable, L"enabling job");
}

void JobManager::disableJob(const std::wstring& cloudId, const std::wstring& requestId) {
    sendSimpleRequest(cloudId, requestId, kDisable, L"disabling job");
}

void JobManager::getJobQuota(const std::wstring& cloudId, const std::wstring& requestId) {
    sendSimpleRequest(cloudId, requestId, kGetQuota, L"getting quota for job");
}

void JobManager::getJobStatus(const std::wstring& cloudId, const std::wstring& requestId) {
    sendSimpleRequest(cloudId, requestId, kGetStatus, L"getting status for job");
}

bool JobManager::restartJob(const std::wstring& cloudId, const std::wstring& requestId,
                            FolderManager* folderManager, const std::wstring& action) {
    std::wstring localPath;
    if (!prepareLocalFolder(cloudId, localPath, folderManager, false)) return false;
    const RequestHeader header = requestHeader();
    const std::wstring xml = PayloadDocument::build(L"message", [&](auto& document) {
        addRequestStart(document, header, cloudId, requestId, kRestart);
        document.add(L"action", action);
    });
    sendRequest(xml, cloudId, kRestart, L"restarting job", kLogTrace);
    return true;
}

void JobManager::getJobUrl(const std::wstring& cloudId, const std::wstring& requestId,
                           const std::wstring& action, const std::wstring& path) {
    const RequestHeader header = requestHeader();
    const std::wstring xml = PayloadDocument::build(L"message", [&](auto& document) {
        addRequestStart(document, header, cloudId, requestId, kGetUrl);
        document.add(L"action", action);
        if (action != L"viewarchive") document.add(L"path", path);
    });
    sendRequest(xml, cloudId, kGetUrl, L"getting url for job", kLogTrace);
}

void JobManager::getJobPath(const std::wstring& cloudId, const std::wstring& requestId,
                            const std::wstring& url) {
    const RequestHeader header = requestHeader();
    std::wstring encoded = url;
    StringUtils::urlEncode(encoded);
    const std::wstring xml = PayloadDocument::build(L"message", [&](auto& document) {
        addRequestStart(document, header, cloudId, requestId, kGetPath);
        document.add(L"url", encoded);
    });
    sendRequest(xml, cloudId, kGetPath, L"getting path requested by homePanel for job", kLogTrace);
}

bool JobManager::handleSyncErrorDialogAction(
    const std::wstring& cloudId, const std::wstring& reason, const std::wstring& dialogType,
    const std::wstring& action, FolderManager* folderManager, const std::wstring& folderName,
    const std::wstring& folderLocation) {
    if (dialogType == L"FolderMissing" && action == L"restore") {
        restoreJobFolder(cloudId, dialogType, action, folderManager, folderName, folderLocation);
    } else if (dialogType == L"FolderRestoreFailed" && action == L"retry") {
        if (reason == L"RestoreFailureForLocalFolderMissing") {
            restoreJobFolder(cloudId, L"FolderMissing", L"restore", folderManager, folderName,
                             folderLocation);
        } else if (reason == L"RestoreFailureForFolderCreation") {
            restoreJobFolder(cloudId, L"FolderCreationFailed", L"restore", folderManager,
                             folderName, folderLocation);
        }
    } else if (dialogType == L"FolderCreationFailed" && action == L"retry") {
        Panel* panel = panel_;
        if (reason == L"JobCreationFailure") {
            panel->createOrResumeJobForCloud(cloudId, panel->syncPreference(cloudId) == L"on", L"");
        } else if (reason == L"AccessDeniedFailure") {
            restartJob(cloudId, newRequestId(), folderManager, L"recommence");
        }
    } else if (dialogType == L"FolderCreationFailed" && action == L"restore") {
        restoreJobFolder(cloudId, dialogType, action, folderManager, folderName, folderLocation);
    }
    return true;
}

void JobManager::restoreJobFolder(const std::wstring& cloudId, const std::wstring& dialogType,
                                  const std::wstring& action, FolderManager* folderManager,
                                  const std::wstring& folderName,
                                  const std::wstring& folderLocation) {
    Panel* panel = panel_;
    if (dialogType == L"FolderMissing" && action == L"restore") {
        if (!restartJob(cloudId, newRequestId(), folderManager, L"restorefiles")) {
            hostLog(kLogWarning, kComponent, L"",
                    L"Showing FolderRestoreFailedDialog due to restoreFailed for Local Folder "
                    L"Missing");
            panel->showFolderRestoreFailedDialog(cloudId, L"RestoreFailureForLocalFolderMissing",
                                                 folderName, folderLocation);
        }
    } else if (dialogType == L"FolderCreationFailed" && action == L"restore") {
        if (!panel->restoreFoldersAfterMoveError(cloudId)) {
            hostLog(kLogWarning, kComponent, L"",
                    L"Showing FolderRestoreFailedDialog due to restoreFailed for Folder Creation");
            std::wstring profileFolder;
            FileUtils::getSpecialFolderPath(platform::kCsidlProfile, profileFolder);
            panel->showFolderRestoreFailedDialog(cloudId, L"RestoreFailureForFolderCreation",
                                                 folderName, profileFolder);
        }
    }
}
