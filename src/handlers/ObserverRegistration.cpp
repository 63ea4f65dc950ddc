// The panel's observer of the sync engine: the panel hears of its jobs only
// through the notifications this registration asks for.

#include <array>
#include <mutex>

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QuillbayBLMessageProcessor";
constexpr const wchar_t* kCreateRequest = L"sync.in.request.observer.create";

// "sync.out.notify.job.fileprogress" has no handler; the engine's
// notifications of it are answered as unknown messages.
constexpr std::array<const wchar_t*, 6> kObservedNotifications = {
    L"sync.out.notify.job.status",       L"sync.out.notify.job.progress",
    L"sync.out.notify.job.quota",        L"sync.out.notify.job.fileevent",
    L"sync.out.notify.job.fileprogress", L"sync.out.notify.job.menuselected",
};

}  // namespace

bool QuillbayBLMessageProcessor::addObserveElement(const XmlNode& parent, const std::wstring& type,
                                                   const std::wstring& attributeName,
                                                   const std::wstring& attributeValue) {
    PayloadDocument element(L"observe");
    if (!element.addAttribute(element.root(), L"type", type)) return false;
    if (!attributeName.empty() &&
        !element.addAttribute(element.root(), attributeName, attributeValue))
        return false;
    return element.parser().addChildToNode(element.root(), parent);
}

void QuillbayBLMessageProcessor::SendObserverCreate() {
    std::wstring userId;
    {
        // Sign-in and the start of syncing may both ask for the observer; a
        // second one would deliver every notification twice and outlive
        // the destroy request at sign-out, which names only one.
        PanelStateGuard lock(this);
        if (!observerId.empty() || isObserverCreatePending) {
            hostLog(kLogInfo, kComponent, L"",
                    L"Observer already registered or requested with brindle, not registering "
                    L"again");
            return;
        }
        isObserverCreatePending = true;
        userId = userProfile.userId;
    }

    PayloadDocument document(L"message");
    bool built = document.add(L"filteruserid", userId) && document.add(L"type", kCreateRequest) &&
                 document.add(L"requestid", appletInstanceID) &&
                 document.add(L"filterjob", L"files");
    for (const wchar_t* type : kObservedNotifications) {
        built = built && addObserveElement(document.root(), type, L"", L"");
    }
    std::wstring text;
    if (built) text = document.text();
    built = built && !text.empty();

    const bool sent = built && cmdCtrClient && cmdCtrClient->sendToBRDL(kCreateRequest, text);
    if (!sent) {
        // Nothing is on its way, so a later call may try again.
        PanelStateGuard lock(this);
        isObserverCreatePending = false;
        hostLog(kLogError, kComponent, L"", L"Could not send the observer registration to brindle");
    }
}

void QuillbayBLMessageProcessor::forgetObserver() {
    PanelStateGuard lock(this);
    observerId.clear();
    isObserverCreatePending = false;
}
