// What the panel announces to the hub's other panels on its own.

#include <string>

#include "applet/CmdCtrClient.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"

void QuillbayBLMessageProcessor::BroadcastUpdatePreferences(const std::wstring& cloudId,
                                                            const std::wstring& sync) {
    PayloadDocument document(L"message");
    document.add(L"cloud-id", cloudId);
    document.add(L"sync", sync);
    const std::wstring xml = document.text();
    if (xml.empty() || !cmdCtrClient) return;
    cmdCtrClient->send(L"wexo.files.updatePreferences", xml, L"", L"", L"");
}
