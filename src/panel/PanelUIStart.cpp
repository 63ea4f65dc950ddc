// The panel UI's "Init": from here on messages for the UI go to it directly.
// The INIT document with the panel's texts and the restored dialogs and
// screens join here with the UI's start-up screens.

#include <mutex>
#include <string>

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kErrorStatus = L"<error/>";

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::HandleUIInit(HandlerResult& result,
                                                        const MessageRequest& request) {
    hostLog(kLogInfo, L"QUILLBAY", L"", L"Init message received for Panel");
    result.text.clear();
    XMLParser document;
    if (!document.initWithXMLString(request.payload)) {
        result.status = kErrorStatus;
        return result;
    }
    isUIInitialized = true;
    updateNotificationIcon();

    std::wstring instanceId;
    document.stringValueForXQuery(L"//uiInstanceID", instanceId);
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    {
        std::lock_guard lock(stateLock);
        uiInstanceIds.insert(instanceId);
        // A new UI has shown nothing yet.
        for (const auto& entry : clouds) {
            folderMissingDialogShown[entry.first] = false;
            folderRestoreFailedDialogShown[entry.first] = false;
            folderCreationFailedDialogShown[entry.first] = false;
            lastViewStateSentToUI[entry.first] = SentViewState();
        }
    }
    result.status = Status::kSuccess;
    return result;
}
