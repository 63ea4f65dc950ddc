// What the panel announces to the hub's other panels on its own, and the
// cloud-list tree that its announcement and its answers share.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

// Small XML messages are built here and handed to cmdCtrClient. A preference change carries one
// cloud's id and sync value; the list announcement carries every cloud, written by
// BuildCloudsListXml below the parent node its caller passes in. Nothing goes out when the
// document yields no text or cmdCtrClient is not set.
void QuillbayBLMessageProcessor::BroadcastUpdatePreferences(const std::wstring& cloudId,
                                                            const std::wstring& sync) {
    PayloadDocument document(L"message");
    document.add(L"cloud-id", cloudId);
    document.add(L"sync", sync);
    const std::wstring xml = document.text();
    if (xml.empty() || !cmdCtrClient) return;
    cmdCtrClient->send(L"wexo.files.updatePreferences", xml, L"", L"", L"");
}

// Walks one snapshot of the clouds twice in the same order, so the n-th preference copied belongs
// to the n-th cloud written.
void QuillbayBLMessageProcessor::BuildCloudsListXml(XMLParser& document, const XmlNode& parent) {
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    if (clouds.empty()) return;
    std::vector<CloudSyncPreference> syncPreferences;
    syncPreferences.reserve(clouds.size());
    {
        PanelStateGuard lock(this);
        // The lookup inserts a default entry, off with an empty folder, for a cloud not met
        // before, so even this read needs the guard. The XML is built after the guard is released.
        for (const auto& entry : clouds)
            syncPreferences.push_back(preferences.syncPreferences[entry.first]);
    }

    XmlElement list;
    if (!document.addChildToNode(L"clouds", L"", parent, list)) return;
    auto preference = syncPreferences.begin();
    for (const auto& [cloudId, cloud] : clouds) {
        XmlElement element;
        if (!document.addChildToNode(L"cloud", L"", list, element)) return;
        document.addChildToNode(L"id", cloudId, element);
        document.addChildToNode(L"name", cloud.name, element);
        document.addChildToNode(L"folderLocation", preference->folderPath, element);
        document.addChildToNode(L"syncPref", preference->preference, element);
        // Steps on before the public cloud's continue; otherwise the cloud after it would be
        // written with the public cloud's preference.
        ++preference;
        if (cloudId == kPublicCloudId) continue;
        const std::pair<const wchar_t*, const std::wstring*> details[] = {
            {L"syncUrl", &cloud.syncUri},
            {L"viewUrl", &cloud.viewUri},
            {L"storageUrl", &cloud.storageUri},
            {L"quota", &cloud.quota},
            {L"jump", &cloud.jump},
            {L"shareLink", &cloud.shareLink},
            {L"jumpTargetClientId", &cloud.jumpTargetClientId},
        };
        for (const auto& [name, value] : details) document.addChildToNode(name, *value, element);
    }
}

// True means the list was handed to broadcast. A refusal by CheckOperational shows only as false;
// its error texts are dropped.
bool QuillbayBLMessageProcessor::BroadcastUpdateCloudsList() {
    std::wstring errorId;
    std::wstring errorText;
    if (!CheckOperational(errorId, errorText)) return false;
    PayloadDocument document(L"message");
    if (!document.isValid()) return false;
    BuildCloudsListXml(document.parser(), document.root());
    const std::wstring xml = document.text();
    if (xml.empty() || !cmdCtrClient) return false;
    cmdCtrClient->broadcast(L"orvproduct.files.updateCloudsList", xml);
    return true;
}
