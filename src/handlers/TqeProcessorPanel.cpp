// The private-cloud manager's view of the panel processor.

#include "applet/AnalyticsEventData.h"
#include "applet/CmdCtrClient.h"
#include "applet/TrayNotificationData.h"
#include "handlers/TqePrivate.h"
#include "panel/K4Prefs.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kContainerId = L"K4Container_BL";

class ProcessorTqePanel final : public TqePrivate::Panel {
  public:
    Flags flags() override {
        Flags flags;
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance()) {
            flags.maskedViaServiceConfig = p->isQuillbayMaskedViaServiceConfig;
            flags.quillbayEnabled = p->isQuillbayEnabled;
            flags.tqepEnabled = p->isTQEPEnabled;
            flags.signedIn = p->isSignedIn;
            flags.waitingForUpdateActiveCloudCompleted = p->isWaitingForUpdateActiveCloudCompleted;
        }
        return flags;
    }

    bool sendToUI(const std::wstring& name, const std::wstring& payload, bool async) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr && p->launchUIIfNotRunning(name, payload, async);
    }

    void sendToContainer(const std::wstring& name, const std::wstring& payload,
                         const std::wstring& targetVersion) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance()) {
            std::wstring reply;
            p->sendToAppletAsync(reply, kContainerId, targetVersion, name, payload);
        }
    }

    std::wstring appletVersion() override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr ? p->appletVersion : std::wstring();
    }

    void broadcast(const std::wstring& name, const std::wstring& payload) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        if (p != nullptr && p->cmdCtrClient) p->cmdCtrClient->broadcast(name, payload);
    }

    void sendToApplet(const std::wstring& name, const std::wstring& payload,
                      const std::wstring& targetId, const std::wstring& targetVersion) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        if (p != nullptr && p->cmdCtrClient)
            p->cmdCtrClient->send(name, payload, targetId, targetVersion, L"");
    }

    std::wstring getPreference(const std::wstring& appId, const std::wstring& key,
                               const std::wstring& defaultValue, bool global) override {
        return K4Prefs::getValue(appId, key, defaultValue, global);
    }

    void setPreference(const std::wstring& appId, const std::wstring& key,
                       const std::wstring& value) override {
        K4Prefs::setValue(appId, key, value);
    }

    std::wstring localizedText(const std::wstring& key) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        if (p == nullptr) return std::wstring();
        // The texts are kept under the key's name part.
        std::wstring name = key;
        if (auto slash = name.rfind(L'/'); slash != std::wstring::npos) name.erase(0, slash + 1);
        if (auto equals = name.find(L'='); equals != std::wstring::npos) name.erase(equals);
        return p->syncState.text(name);
    }

    void showTrayNotification(TrayNotificationData& data) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance()) {
            p->showTrayNotification(data);
        }
    }

    void sendAnalyticsEvent(const AnalyticsEventData& event) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance()) {
            p->SendAnalyticsEvent(event);
        }
    }
};

}  // namespace

TqePrivate::Panel& TqePrivate::processorPanel() {
    static ProcessorTqePanel panel;
    return panel;
}
