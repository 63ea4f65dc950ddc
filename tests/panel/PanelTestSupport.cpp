#include "PanelTestSupport.h"

#include <shared_mutex>

#include "applet/ProcessMessageManager.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace panel_test {

using enum HandlerMap;

// Written by hand and not derived from the processor, so it can catch a handler that was dropped,
// added or moved to the other map. A new message needs an entry here and a higher count in the
// test that checks the table's size. The extern declaration in the header is what makes this const
// object visible to other source files.
const std::vector<MessageTableEntry> kPanelMessageTable = {
    // Request-map names first, as the processor registers them.
    {L"Init", kRequest},
    {L"OnUIQuit", kRequest},
    {L"SigningOut", kRequest},
    {L"SignedOut", kRequest},
    {L"ShuttingDown", kRequest},
    {L"CanOpenTQFFolder", kRequest},
    {L"OpenTQFFolder", kRequest},
    {L"InitSyncWorkflow", kRequest},
    {L"FinalizeSyncWorkflow", kRequest},
    // UI actions and error screens.
    {L"HandleMessagesFromUI", kPayload},
    {L"SyncErrorDialogResponse", kPayload},
    {L"canSelfUpdate", kPayload},
    {L"IsPrivateCloudAvailable", kPayload},
    {L"HandleErrorScreenReloadClick", kPayload},
    {L"ErrorCustomerSupportClicked", kPayload},
    {L"GlobalErrorRetryClicked", kPayload},
    // Preferences.
    {L"ShowingPreferences", kPayload},
    {L"CreatePrefsView", kPayload},
    {L"HandlePrefMessagesFromUI", kPayload},
    {L"TurnFileSyncOn", kPayload},
    {L"GetFileSyncPref", kPayload},
    // Job control and cloud switching.
    {L"openFolderForCloud", kPayload},
    {L"UpdateCloudsInfo", kPayload},
    {L"FILES_NO_NETWORK_ERROR_RETRY", kPayload},
    {L"FILES_NO_NETWORK_ERROR_RETRYCancel", kPayload},
    // Sign-in, user context, the sync engine's life.
    {L"UserContextData", kPayload},
    {L"SignInComplete", kPayload},
    {L"PanelsHUVData", kPayload},
    {L"brindleTerminated", kPayload},
    {L"brindleLaunched", kPayload},
    {L"sync.out.response.auth.grant", kPayload},
    {L"sync.out.response.auth.update", kPayload},
    {L"sync.out.response.auth.invalidate", kPayload},
    {L"sync.out.broadcast.auth.failed", kPayload},
    {L"sync.out.response.app.ping", kPayload},
    // Container menus, view and tray.
    {L"OnOpenFolderButtonClick", kPayload},
    {L"ShowProxyDialog", kPayload},
    {L"ShowView", kPayload},
    {L"GetMenuList", kPayload},
    {L"ContainerMenuItemClicked", kPayload},
    {L"TrayNotificationclicked", kPayload},
    {L"TrayNotificationClickedForFileOperation", kPayload},
    {L"FilesGlobalErrorNotificationclicked", kPayload},
    {L"TQEPrivateTrayNotificationClicked", kPayload},
    {L"NoInternetScrimClick", kPayload},
    {L"StatusBarResumeSync", kPayload},
    {L"StatusBarPauseSync", kPayload},
    // Sync-folder location changes.
    {L"GetPreferencesMetadata", kPayload},
    {L"MoveSyncFolderClicked", kPayload},
    {L"MoveSyncFolderClickedCancel", kPayload},
    {L"NetworkDriveErrorDialogClickedCancel", kPayload},
    {L"NetworkDriveErrorDialogClicked", kPayload},
    {L"ShowFileOpenDialog_Response", kPayload},
    // Sync-package install and update.
    {L"OnRetryUpdateButtonClick", kPayload},
    {L"OnLearnMoreLinkClick", kPayload},
    // Sync-engine status, progress and quota.
    {L"sync.out.response.job.getquota", kPayload},
    {L"sync.out.notify.job.quota", kPayload},
    {L"sync.out.response.job.getstatus", kPayload},
    {L"sync.out.notify.job.progress", kPayload},
    {L"sync.out.notify.job.status", kPayload},
    // Job and favourite answers.
    {L"sync.out.response.job.enable", kPayload},
    {L"sync.out.response.job.disable", kPayload},
    {L"sync.out.response.job.create", kPayload},
    {L"sync.out.response.job.destroy", kPayload},
    {L"sync.out.response.job.restart", kPayload},
    {L"sync.out.response.observer.create", kPayload},
    {L"fsui.out.response.favorite.create", kPayload},
    {L"fsui.out.response.favorite.destroy", kPayload},
    // URLs, paths and error-list clicks.
    {L"ErrorItemClicked", kPayload},
    {L"GetHelpClicked", kPayload},
    {L"sync.out.response.job.geturl", kPayload},
    {L"sync.out.response.job.getpath", kPayload},
    {L"sync.out.notify.job.menuselected", kPayload},
    // Sync-engine preferences.
    {L"sync.out.response.preferences.get", kPayload},
    {L"sync.out.response.preferences.update", kPayload},
    // File events.
    {L"sync.out.notify.job.fileevent", kPayload},
    // Requests of other panels, registered last.
    {L"wexo.files.getFilesSyncStatusRequest", kRequest},
    {L"wexo.files.setFilesSyncStatusRequest", kRequest},
    {L"wexo.app.GetActiveCloudRequest", kRequest},
    {L"wexo.app.ChangeActiveCloudRequest", kRequest},
    {L"wexo.files.getCloudsListRequest", kRequest},
};

// Returns a copy, so the caller can compare it without holding the lock. Do not call it while
// already holding the tables' mutex.
std::map<std::wstring, HandlerMap> registeredMessages() {
    std::map<std::wstring, HandlerMap> names;
    HandlerTables& tables = handlerTables();
    std::shared_lock lock(tables.mutex);
    // Request names go in first, so that the payload loop overwrites a name present in both maps.
    // Swapping the loops would report such a name as kRequest.
    for (const auto& [name, handler] : tables.requestHandlers) names[name] = kRequest;
    for (const auto& [name, handler] : tables.payloadHandlers) names[name] = kPayload;
    return names;
}

// Gives an empty list for a request that does not parse as well as for one without data elements.
// A repeated key is kept twice.
std::vector<std::wstring> requestedKeys(const std::wstring& request) {
    std::vector<std::wstring> keys;
    XMLParser parser;
    if (!parser.initWithXMLString(request)) return keys;
    long count = 0;
    XmlNodeList nodes = parser.getNodeListForXQuery(L"//localize/localizeData/data", &count);
    for (long i = 0; i < count; ++i) {
        keys.push_back(XMLParser::textOf(parser.getNodeAtIndexFromNodeList(nodes, i).raw()));
    }
    return keys;
}

// QUILLBAY_SOURCE_DIR has to be a narrow string literal from the build, as it is joined to the
// literal beside it at compile time.
std::wstring dictionaryPath() {
    return StringUtils::fromUTF8String(QUILLBAY_SOURCE_DIR "/host/testdata/dictionary.xml");
}

// Runs once before each test and again on the same object from restart(), so it must put the
// members back as well as build new ones.
void PanelTest::SetUp() {
    // The base goes first, because the script below is installed on hub_.
    hub::HubTest::SetUp();
    // A newly made dictionary and an empty batchReply keep the texts of an earlier run from
    // surviving a restart().
    dictionary = hub::LocalizationDictionary();
    batchReply.reset();
    // A failure here ends SetUp before the script is installed. On the first run googletest then
    // skips the test body, but a restart() in the middle of a test returns to its caller.
    ASSERT_TRUE(dictionary.load(dictionaryPath()));
    localizationScript =
        hub_->replyWith(L"Applet", L"LocManager_CoreExt", L"LocalizeData",
                        [this](const hub::SentMessage& sent) -> std::optional<std::wstring> {
                            // With batchReply set, a request for two keys gets that reply, while a
                            // request for one key still gets its dictionary text. This lets a test
                            // spoil the batch and watch single lookups succeed.
                            if (batchReply && requestedKeys(sent.record.payload).size() > 1) {
                                return *batchReply;
                            }
                            return dictionary.answer(sent.record.payload);
                        });
}

std::wstring PanelTest::appletDir() const {
    return StringUtils::fromUTF8String(home_->appletDir());
}

}  // namespace panel_test
