#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/TqeCloudInfo.h"
#include "platform/ThreadSafety.h"

namespace Json {
class Value;
}
class MessageRequest;
class XMLParser;
class XmlNode;
class AnalyticsEventData;
struct TrayNotificationData;

// The user's clouds for the panel: the private clouds of the entitlement data
// and the public cloud, the active one among them, and what the other panels
// and the UI are told about them.
class TqePrivate {
  public:
    // What the manager needs of the panel around it. The processor provides
    // the real one; tests put a recorder in its place.
    class Panel {
      public:
        struct Flags {
            bool maskedViaServiceConfig = false;
            bool quillbayEnabled = true;
            bool tqepEnabled = false;
            bool signedIn = false;
            bool waitingForUpdateActiveCloudCompleted = false;
        };
        virtual ~Panel() = default;
        virtual Flags flags() = 0;
        // The UI sender: true when the UI took the message; otherwise the
        // container was asked to start the UI and the message was dropped.
        virtual bool sendToUI(const std::wstring& name, const std::wstring& payload,
                              bool async) = 0;
        // Asynchronous send to K4Container_BL with the given target version.
        virtual void sendToContainer(const std::wstring& name, const std::wstring& payload,
                                     const std::wstring& targetVersion) = 0;
        // The module's own applet version (the container's target version
        // for "ShowContainerWindow").
        virtual std::wstring appletVersion() = 0;
        virtual void broadcast(const std::wstring& name, const std::wstring& payload) = 0;
        // Through the command centre to another applet.
        virtual void sendToApplet(const std::wstring& name, const std::wstring& payload,
                                  const std::wstring& targetId,
                                  const std::wstring& targetVersion) = 0;
        virtual std::wstring getPreference(const std::wstring& appId, const std::wstring& key,
                                           const std::wstring& defaultValue, bool global) = 0;
        virtual void setPreference(const std::wstring& appId, const std::wstring& key,
                                   const std::wstring& value) = 0;
        // The localised text of a key such as "$$$/Quillbay/CloudSwitchTitle".
        virtual std::wstring localizedText(const std::wstring& key) = 0;
        virtual void showTrayNotification(TrayNotificationData& data) = 0;
        virtual void sendAnalyticsEvent(const AnalyticsEventData& event) = 0;
    };

    // The panel outlives the manager.
    explicit TqePrivate(Panel& panel);
    TqePrivate(const TqePrivate&) = delete;
    TqePrivate& operator=(const TqePrivate&) = delete;

    std::wstring getActiveCloudId(bool skipValidation = false);
    std::wstring getActiveCloudName(bool preferenceOnly = false);
    void setActiveCloud(const std::wstring& cloudId, const std::wstring& cloudName);
    bool getCloudName(const std::wstring& cloudId, std::wstring& name);
    TqeCloudMap getCloudsMap();
    TqeCloudInfo getCloudInfo(const std::wstring& cloudId);
    std::map<std::wstring, std::wstring> getCloudIdNameMap();
    std::vector<std::wstring> getCloudIds();

    bool parseCloudFeatureData(const std::wstring& responseXml);

    bool hasCloudListChanged();
    bool refreshCloudState(bool publicCloudAllowed, bool privateCloudsEnabled);
    void resetToDefaultCloud(bool panelUnavailable, bool privateCloudsEnabled);
    void addDefaultCloud(TqeCloudMap& clouds, bool add);
    void clearCloudState();
    void updateCloudList();
    void buildCloudNode(XMLParser& document, const XmlNode& parent, const std::wstring& id,
                        const std::wstring& name, const std::wstring& isPrivate,
                        const std::wstring& assetStorageUri, const std::wstring& fileViewUri,
                        const std::wstring& jumpTargetClientId,
                        const std::wstring& jumpTargetScope);
    bool buildActiveCloudMessage(const std::wstring& rootName, const std::wstring& type,
                                 const std::wstring& requestId, std::wstring& out,
                                 const std::wstring& activeCloudToReport);
    void broadcastUpdateActiveCloud(const std::wstring& cloudId, bool withPayload);
    void handleGetActiveCloudRequest(const MessageRequest& request, bool signedIn,
                                     bool switchInProgress);
    void handleChangeActiveCloudRequest(const std::wstring& payload);
    bool showChooseCloudDialog();
    void sendSwitchCloudNotification(const std::wstring& cloudId, bool failed, bool suppress);
    bool showCloudStorageError(const std::wstring& cloudId);

    // State that the handlers of the panel read and write; each call takes
    // the manager's lock for itself.
    std::size_t cloudCount();
    std::size_t receivedCloudCount();
    std::int32_t getCloudDataState();
    void setCloudDataState(std::int32_t state);
    bool isChooseCloudDialogPending();
    void setChooseCloudDialogPending(bool pending);
    std::wstring getLastBroadcastCloudId();
    std::wstring getLastBroadcastRequestId();
    std::wstring getLastPayload();
    // 0 when the cloud has no entry.
    std::int32_t getJobCreationResult(const std::wstring& cloudId);
    void setJobCreationResult(const std::wstring& cloudId, std::int32_t result);
    void clearJobCreationResults();

  private:
    void parseCloudJson(const Json::Value& value, const std::string& path, TqeCloudInfo& record,
                        std::wstring& id, TqeCloudMap& into);
    bool publicCloudAllowed();
    std::wstring publicCloudName();
    Panel::Flags panelFlags();
    bool sendToUI(const std::wstring& name, const std::wstring& payload);
    std::wstring getPreference(const std::wstring& appId, const std::wstring& key,
                               const std::wstring& defaultValue);

    Panel* const panel_;
    // Guards every member below; held across a host send only for the first
    // read of the active cloud from the preferences, which it serialises.
    mutable platform::ReentrantMutex lock;
    std::wstring activeCloudId GUARDED_BY(lock);
    TqeCloudMap clouds GUARDED_BY(lock);
    TqeCloudMap receivedClouds GUARDED_BY(lock);
    std::wstring lastBroadcastRequestId GUARDED_BY(lock);
    std::wstring lastBroadcastCloudId GUARDED_BY(lock);
    std::int32_t cloudDataState GUARDED_BY(lock) = 3;
    std::wstring lastPayload GUARDED_BY(lock);
    bool isChooseCloudDialogPending_ GUARDED_BY(lock) = false;
    std::map<std::wstring, std::int32_t> jobCreationResults GUARDED_BY(lock);
    // A payload was parsed since the received list was last taken over; only
    // such a list may replace the current one.
    bool hasFreshPayload GUARDED_BY(lock) = false;
};
