// Opening a cloud's files: locally, in its sync folder, and on the web,
// through the address the sync engine gives for a path.

#include <map>
#include <string>

#include "applet/AnalyticsEventData.h"
#include "applet/ContainerClient.h"
#include "applet/JumpUrlData.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "handlers/HandlerSupport.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Opener.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/URLUtils.h"
#include "utils/XMLParser.h"

namespace {

using handlers::attributeOf;

constexpr const wchar_t* kComponent = L"VantorUIBrindleMessageProcessor";
constexpr const wchar_t* kPublicJumpScope =
    L"openid,tessaly,read_organizations,additional_info.screen_name,additional_info."
    L"secondary_email";

void sendEvent(QuillbayBLMessageProcessor& processor, const wchar_t* code) {
    AnalyticsEventData event;
    event.eventCode = code;
    processor.SendAnalyticsEvent(event);
}

// The engine's addresses are handed to the desktop or to the container;
// other schemes than http and https can start programs.
bool isWebAddress(const std::wstring& url) {
    return platform::isWebURL(StringUtils::toUTF8String(url));
}

}  // namespace

void QuillbayBLMessageProcessor::OpenSyncFolder(const std::wstring& cloudId,
                                                const std::wstring& relativePath) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved openTQFolder request for cloudId : %ls",
            cloudId);
    if (!relativePath.empty()) {
        folderManager.openFolderForCloud(cloudId, relativePath);
        return;
    }
    std::wstring folder;
    if (!cloudId.empty() && dataManager && dataManager->getSyncFolderPath(cloudId, folder)) {
        FileUtils::openDirectoryInShell(folder);
    }
    sendEvent(*this, L"WEXO_FILES_OPEN_FOLDER");
}

void QuillbayBLMessageProcessor::openCloudWebsite(const std::wstring& cloudId,
                                                  const std::wstring& action) {
    jobManager.getJobUrl(cloudId, appletInstanceID, action, L"/");
    if (action == L"view") sendEvent(*this, L"WEXO_FILES_LAUNCH_WEBSITE");
}

void QuillbayBLMessageProcessor::launchJumpURL(const std::wstring& url) {
    if (blContainerClient) blContainerClient->launchYMTJumpURL(JumpUrlData::forURL(url).toXML());
}

HandlerResult& QuillbayBLMessageProcessor::GetUrlResponseFromSyncCore(HandlerResult& result,
                                                                      const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved getURL response from Brindle: %ls", payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    if (document.textForXQuery(L"//message/status") != L"success") {
        return answerStatus(result, Status::kFailure);
    }
    const std::wstring url = document.textForXQuery(L"//message/url");
    const std::wstring clientId = document.textForXQuery(L"//message/targetclientid");
    const std::wstring cloudId = document.textForXQuery(L"//message/cloudid");
    const std::wstring targetScope = document.textForXQuery(L"//message/targetscope");

    if (!isWebAddress(url)) {
        hostLog(kLogError, kComponent, L"", L"URL of cloudId %ls is not a web address; not opened",
                cloudId);
        return answerStatus(result, Status::kFailure);
    }
    if (clientId.empty()) {
        openURLInDefaultBrowser(url);
        return answerStatus(result, Status::kSuccess);
    }

    JumpUrlData jump;
    jump.clientId = clientId;
    jump.redirectURI = url;
    if (cloudId == kPublicCloudId) {
        jump.scope = kPublicJumpScope;
    } else if (!targetScope.empty()) {
        jump.scope = targetScope;
    } else {
        jump.scope = tqePrivate.getCloudInfo(cloudId).jumpTargetScope;
    }
    jump.responseType = L"code";
    if (blContainerClient) {
        std::wstring user;
        std::wstring password;
        if (blContainerClient->getProxyCredentials(user, password)) {
            jump.proxyUserName = user;
            jump.proxyPassword = password;
        }
        // The container's one jump command, the one every other jump of the
        // panel takes; the credentials travel only in its payload.
        blContainerClient->launchYMTJumpURL(jump.toXML());
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GetPathResponse(HandlerResult& result,
                                                           const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved GetPathResponse from Brindle: %ls", payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    const std::wstring cloudId = document.textForXQuery(L"//message/cloudid");
    const std::wstring path = document.textForXQuery(L"//message/path");
    const bool found = document.textForXQuery(L"//message/status") == L"success";
    OpenSyncFolder(cloudId, found ? path : std::wstring());
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::MenuSelectedFromSyncCore(HandlerResult& result,
                                                                    const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"", L"Recieved MenuSelectedFromSyncCore from Brindle: %ls",
            payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    jobManager.getJobUrl(document.textForXQuery(L"//message/cloudid"), appletInstanceID,
                         document.textForXQuery(L"//message/action"),
                         document.textForXQuery(L"//message/path"));
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ErrorItemClicked(HandlerResult& result,
                                                            const std::wstring& payload) {
    std::map<std::wstring, std::wstring> attributes;
    XMLParser document;
    if (document.initWithXMLString(payload)) {
        if (XmlElement error = document.getNodeForXQuery(L"//error")) {
            attributes = document.getAttrsMapOfNode(error);
        }
    }
    std::wstring cloudId = attributeOf(attributes, L"cloudId");
    if (cloudId.empty()) cloudId = tqePrivate.getActiveCloudId();

    if (attributeOf(attributes, L"isfilelocal") == L"true" &&
        attributeOf(attributes, L"forceOpenWeb") != L"true") {
        OpenSyncFolder(cloudId, attributeOf(attributes, L"path"));
    } else {
        launchJumpURL(syncState.text(SyncText::ManageStorageLink));
        sendEvent(*this, L"WEXO_FILES_MANAGE_STORAGE_CLICKED");
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GetHelpClicked(HandlerResult& result,
                                                          const std::wstring&) {
    launchJumpURL(syncState.text(SyncText::CustomerSupportLinkStr));
    return answerStatus(result, Status::kSuccess);
}
