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
//
// Threads: every public operation may be called from any thread at once.
// Each takes the manager's lock only around its own reads and writes and
// calls the Panel outside it (sends, preferences, texts), except the first
// read of the active cloud (getActiveCloudId), which asks the preferences
// under the lock so that two first readers agree. A Panel call may therefore
// come back into the manager on the same thread; the lock is re-entrant for
// that. Nothing here throws for bad input: a failure is a false, an empty
// text or a log line, as each operation says.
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

    // The active cloud's id. When none is held it is read from the
    // preferences (under the lock, see above) and dropped again unless the
    // current list has it or skipValidation is set. Empty when there is none.
    std::wstring getActiveCloudId(bool skipValidation = false);
    // The active cloud's name from the current list; with no active cloud
    // held, the stored name (as stored when preferenceOnly, else only when the
    // stored id is listed). Empty when there is none.
    std::wstring getActiveCloudName(bool preferenceOnly = false);
    // Holds the cloud as active and stores id and name in the preferences
    // (two sends). The id is not checked against the list.
    void setActiveCloud(const std::wstring& cloudId, const std::wstring& cloudName);
    // The name of a listed cloud, the public cloud's built-in name for its
    // id; false, with name untouched, for a cloud not in the list.
    bool getCloudName(const std::wstring& cloudId, std::wstring& name);
    // A copy of the current list (the received one while there is none yet)
    // with the public cloud added when the panel allows it.
    TqeCloudMap getCloudsMap();
    // The listed cloud's record; an empty record for any other id.
    TqeCloudInfo getCloudInfo(const std::wstring& cloudId);
    // Ids to names, and the ids alone, of getCloudsMap.
    std::map<std::wstring, std::wstring> getCloudIdNameMap();
    std::vector<std::wstring> getCloudIds();

    // Reads the entitlement service's answer into the received list, which
    // it replaces; true then. False, with the list kept, when the answer is
    // no XML, carries an error (the UI is then told when the user has no
    // clouds yet) or its payload is no JSON.
    bool parseCloudFeatureData(const std::wstring& responseXml);

    // Whether the received list should replace the current one: true when it
    // differs in ids or tags and is fresh (or there is no current list). May
    // move the data state to "received" as a side effect.
    bool hasCloudListChanged();
    // Takes a changed received list over, settles the active cloud (asking
    // the user when several are left and none is active), tells the UI and
    // broadcasts the active cloud. True when the list changed or the panel
    // fell back to the public cloud or to none; false otherwise.
    bool refreshCloudState(bool publicCloudAllowed, bool privateCloudsEnabled);
    // Makes the public cloud the active one and broadcasts it, or broadcasts
    // that there is none when the panel is unavailable.
    void resetToDefaultCloud(bool panelUnavailable, bool privateCloudsEnabled);
    // Adds the public cloud to clouds when add is set and it is not there.
    void addDefaultCloud(TqeCloudMap& clouds, bool add);
    // Forgets the user's clouds, the active one and the last payload.
    void clearCloudState();
    // Sends the list to the UI ("UpdateCloudList") and to every panel through
    // the container.
    void updateCloudList();
    // Appends one "cloud" element under parent; nothing when it cannot.
    void buildCloudNode(XMLParser& document, const XmlNode& parent, const std::wstring& id,
                        const std::wstring& name, const std::wstring& isPrivate,
                        const std::wstring& assetStorageUri, const std::wstring& fileViewUri,
                        const std::wstring& jumpTargetClientId,
                        const std::wstring& jumpTargetScope);
    // The active-cloud document (type, request id, the last payload in
    // base64 with the reported cloud) into out; always true, out empty only
    // when the document cannot be made.
    bool buildActiveCloudMessage(const std::wstring& rootName, const std::wstring& type,
                                 const std::wstring& requestId, std::wstring& out,
                                 const std::wstring& activeCloudToReport);
    // Broadcasts the cloud as active under a new request id, which it keeps
    // with the cloud; an empty message when withPayload is not set.
    void broadcastUpdateActiveCloud(const std::wstring& cloudId, bool withPayload);
    // Answers another panel's question for the active cloud (the one being
    // switched to while a switch is in progress), or with an error element
    // when the user is not signed in or no cloud is active. A request that is
    // no XML is logged and left unanswered.
    void handleGetActiveCloudRequest(const MessageRequest& request, bool signedIn,
                                     bool switchInProgress);
    // Shows the choose-cloud dialog when the user has more than one cloud,
    // remembering it for the UI's start when the UI is not up.
    void handleChangeActiveCloudRequest(const std::wstring& payload);
    // Shows the dialog when a choice is due; true when it was shown.
    bool showChooseCloudDialog();
    // The tray note of a cloud switch, unless suppressed or the user turned
    // tray notes off.
    void sendSwitchCloudNotification(const std::wstring& cloudId, bool failed, bool suppress);
    // Shows the cloud-storage error the data state or the cloud's job
    // creation calls for; true when one was shown.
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
