#pragma once

#include <string>

#include "applet/AppletInfo.h"
#include "applet/HostRecords.h"

struct AlertData;
struct NotificationIconData;
struct StatusBarData;

// A client addressed to one container applet: stamps the module's identity
// on each message, picks the target and sends through the host.
class ContainerClient {
  public:
    // The slot is the address of the processor's send-callback field, read
    // at every send.
    ContainerClient(const AppletInfo& info, HostSendCallback* sendCallbackSlot);
    virtual ~ContainerClient();

    // Sends and returns the host's reply (empty when it answers nothing).
    virtual std::wstring& send(std::wstring& reply, const std::wstring& messageName,
                               const std::wstring& payload, bool isAsync, bool dialogFlag,
                               bool useAlternativeTarget);

    // The commands; the boolean ones succeed only on the reply "true".
    // The record commands put this client into the record's action receiver
    // (when fillActionReceiver is set) so the user's action comes back here.
    bool showStatusBar(StatusBarData& data);
    bool hideStatusBar();
    bool showFileOpenDialogWithData(const std::wstring& payload);
    bool showProxyDialog();
    bool changeNotificationIcon(const NotificationIconData& data);
    bool showAlert(AlertData& data, bool useAlternativeTarget);
    // payload: a `JumpUrlData` document, which may carry the proxy
    // credentials: it is never logged. Returns the reply text.
    std::wstring launchYMTJumpURL(const std::wstring& payload);
    // The container's proxy user and password; false when it gave none.
    bool getProxyCredentials(std::wstring& user, std::wstring& password);

    const AppletInfo& info() const { return info_; }

    bool fillActionReceiver = true;

  private:
    bool sendCommand(const std::wstring& messageName, const std::wstring& payload, bool isAsync,
                     bool dialogFlag, bool useAlternativeTarget);

    AppletInfo info_;
    HostSendCallback* sendCallbackSlot_;
};
