// The private-cloud manager's view of the panel processor.

#include "applet/AnalyticsEventData.h"
#include "applet/AppletIds.h"
#include "applet/CmdCtrClient.h"
#include "applet/TrayNotificationData.h"
#include "panel/K4Prefs.h"
#include "panel/ProcessorPanels.h"
#include "panel/QuillbayBLMessageProcessor.h"

TqePrivate::Panel::Flags ProcessorTqePanel::flags() {
    Flags flags;
    flags.maskedViaServiceConfig = p.isQuillbayMaskedViaServiceConfig;
    flags.quillbayEnabled = p.isQuillbayEnabled;
    flags.tqepEnabled = p.isTQEPEnabled;
    flags.signedIn = p.isSignedIn;
    flags.waitingForUpdateActiveCloudCompleted = p.isWaitingForUpdateActiveCloudCompleted;
    return flags;
}

bool ProcessorTqePanel::sendToUI(const std::wstring& name, const std::wstring& payload,
                                 bool async) {
    return p.launchUIIfNotRunning(name, payload, async);
}

void ProcessorTqePanel::sendToContainer(const std::wstring& name, const std::wstring& payload,
                                        const std::wstring& targetVersion) {
    std::wstring reply;
    p.sendToAppletAsync(reply, kContainerBLId, targetVersion, name, payload);
}

std::wstring ProcessorTqePanel::appletVersion() { return p.appletVersion; }

void ProcessorTqePanel::broadcast(const std::wstring& name, const std::wstring& payload) {
    if (p.cmdCtrClient) p.cmdCtrClient->broadcast(name, payload);
}

void ProcessorTqePanel::sendToApplet(const std::wstring& name, const std::wstring& payload,
                                     const std::wstring& targetId,
                                     const std::wstring& targetVersion) {
    if (p.cmdCtrClient) p.cmdCtrClient->send(name, payload, targetId, targetVersion, L"");
}

std::wstring ProcessorTqePanel::getPreference(const std::wstring& appId, const std::wstring& key,
                                              const std::wstring& defaultValue, bool global) {
    return K4Prefs::getValue(appId, key, defaultValue, global);
}

void ProcessorTqePanel::setPreference(const std::wstring& appId, const std::wstring& key,
                                      const std::wstring& value) {
    K4Prefs::setValue(appId, key, value);
}

std::wstring ProcessorTqePanel::localizedText(const std::wstring& key) {
    // The texts are kept under the key's name part.
    std::wstring name = key;
    if (auto slash = name.rfind(L'/'); slash != std::wstring::npos) name.erase(0, slash + 1);
    if (auto equals = name.find(L'='); equals != std::wstring::npos) name.erase(equals);
    return p.syncState.text(name);
}

void ProcessorTqePanel::showTrayNotification(TrayNotificationData& data) {
    p.showTrayNotification(data);
}

void ProcessorTqePanel::sendAnalyticsEvent(const AnalyticsEventData& event) {
    p.SendAnalyticsEvent(event);
}
