#include "host/OtherPanel.h"

#include <utility>

namespace hub {

namespace {

std::wstring element(const wchar_t* name, const std::wstring& value) {
    return std::wstring(L"<") + name + L">" + value + L"</" + name + L">";
}

std::wstring cloudElement(const std::optional<std::wstring>& cloudId) {
    return cloudId ? element(L"cloud-id", *cloudId) : std::wstring();
}

}  // namespace

OtherPanel::OtherPanel(StandInHub& hub, std::wstring id, std::wstring version)
    : hub_(hub), id_(std::move(id)), version_(std::move(version)) {}

MessageRecord OtherPanel::request(const std::wstring& name, const std::wstring& payload) const {
    MessageRecord m = incomingMessage(name, payload);
    m.senderId = id_;
    m.senderVersion = version_;
    m.senderInstanceId.clear();
    m.isAsync = 1;
    return m;
}

MessageRecord OtherPanel::cloudsListRequest(const std::wstring& requestId) const {
    return request(L"wexo.files.getCloudsListRequest",
                   L"<request>" + element(L"request-id", requestId) + L"</request>");
}

MessageRecord OtherPanel::activeCloudRequest(const std::wstring& requestId) const {
    return request(L"wexo.app.GetActiveCloudRequest",
                   L"<request>" + element(L"requestid", requestId) + L"</request>");
}

MessageRecord OtherPanel::changeActiveCloudRequest() const {
    return request(L"wexo.app.ChangeActiveCloudRequest", L"<request/>");
}

MessageRecord OtherPanel::syncStatusRequest(const std::wstring& requestId,
                                            const std::optional<std::wstring>& cloudId) const {
    return request(
        L"wexo.files.getFilesSyncStatusRequest",
        L"<request>" + element(L"request-id", requestId) + cloudElement(cloudId) + L"</request>");
}

MessageRecord OtherPanel::setSyncStatusRequest(const std::wstring& requestId,
                                               const std::wstring& sync,
                                               const std::optional<std::wstring>& cloudId) const {
    return request(L"wexo.files.setFilesSyncStatusRequest",
                   L"<request>" + element(L"request-id", requestId) + element(L"sync", sync) +
                       cloudElement(cloudId) + L"</request>");
}

std::vector<SentMessage> OtherPanel::answers(const std::wstring& name) const {
    std::vector<SentMessage> mine;
    for (SentMessage& sent : hub_.sentNamed(name)) {
        if (sent.record.targetKind == L"CmdCtr" && sent.record.targetId == id_)
            mine.push_back(std::move(sent));
    }
    return mine;
}

std::optional<SentMessage> OtherPanel::lastAnswer(const std::wstring& name) const {
    std::vector<SentMessage> mine = answers(name);
    if (mine.empty()) return std::nullopt;
    return std::move(mine.back());
}

}  // namespace hub
