#pragma once

// Another panel of the hub asking the Files panel about file sync, played by
// the stand-in hub: its requests as the command centre delivers them, and
// the answers the module sends back to it.

#include <optional>
#include <string>
#include <vector>

#include "host/HubRecords.h"
#include "host/StandInHub.h"

namespace hub {

class OtherPanel {
  public:
    explicit OtherPanel(StandInHub& hub, std::wstring id = L"Velmorra_BL",
                        std::wstring version = L"1.0");

    // The request records, as the command centre hands them over. A cloud id
    // of std::nullopt leaves the element out.
    MessageRecord cloudsListRequest(const std::wstring& requestId) const;
    MessageRecord activeCloudRequest(const std::wstring& requestId) const;
    MessageRecord changeActiveCloudRequest() const;
    MessageRecord syncStatusRequest(const std::wstring& requestId,
                                    const std::optional<std::wstring>& cloudId) const;
    MessageRecord setSyncStatusRequest(const std::wstring& requestId, const std::wstring& sync,
                                       const std::optional<std::wstring>& cloudId) const;

    // Delivers a request on the calling thread.
    Delivered ask(const MessageRecord& request) { return hub_.deliver(request); }

    // The messages of that name the module sent to this panel, in order.
    std::vector<SentMessage> answers(const std::wstring& name) const;
    std::optional<SentMessage> lastAnswer(const std::wstring& name) const;

    const std::wstring& id() const { return id_; }

  private:
    MessageRecord request(const std::wstring& name, const std::wstring& payload) const;

    StandInHub& hub_;
    std::wstring id_;
    std::wstring version_;
};

}  // namespace hub
