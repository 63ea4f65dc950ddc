#pragma once

#include <string>

#include "applet/HostRecords.h"

class MessageRequest;
class ProcessMessageManager;
struct TrayNotificationData;

// Messages through the hub's command centre: to the sync engine, broadcasts,
// answers to other panels, registrations; and tray notifications.
class CmdCtrClient {
  public:
    // The slot is the address of the processor's send-callback field, read
    // at every send; the three strings are the sender fields of every message.
    CmdCtrClient(HostSendCallback* sendCallbackSlot, const std::wstring& ownId,
                 const std::wstring& ownVersion, const std::wstring& ownInstanceId);
    // A client speaking for the processor: its send callback and identity.
    explicit CmdCtrClient(ProcessMessageManager& processor);

    // Asynchronous; false, with nothing sent, when the message name is empty.
    bool send(const std::wstring& messageName, const std::wstring& payload,
              const std::wstring& targetId, const std::wstring& targetVersion,
              const std::wstring& targetInstanceId) const;
    bool sendToBRDL(const std::wstring& messageName, const std::wstring& payload) const;
    bool broadcast(const std::wstring& messageName, const std::wstring& payload) const;
    // Empty action-receiver fields of the record get this client's identity,
    // so a click comes back here. Returns the reply (usually empty).
    std::wstring& showTrayNotification(std::wstring& reply, TrayNotificationData& data) const;

    const std::wstring& ownId() const { return ownId_; }
    const std::wstring& ownVersion() const { return ownVersion_; }
    const std::wstring& ownInstanceId() const { return ownInstanceId_; }

  private:
    // Fills a fresh request as an asynchronous one from this client, as every
    // one it sends is.
    void fillRequest(MessageRequest& request, const wchar_t* targetKind,
                     const std::wstring& targetId, const std::wstring& targetVersion,
                     const std::wstring& messageName, const std::wstring& payload) const;

    HostSendCallback* sendCallbackSlot_;
    std::wstring ownId_;
    std::wstring ownVersion_;
    std::wstring ownInstanceId_;
};
