#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "applet/HostRecords.h"
#include "platform/ThreadSafety.h"

// Who asks for the hub configuration, whom it asks, and for which application.
struct K4ConfigAppletInfo {
    std::wstring id;
    std::wstring version;
    std::wstring instanceId;
    std::wstring targetId;       // the preference service, "K4Prefs_CoreExt"
    std::wstring targetVersion;  // "1.0"
    std::wstring appID;          // "wexo.panel.files"
    std::uint8_t flag = 0;
};

// Reads the hub's local configuration file, whose path the preference
// service gives, and answers value lookups from it.
class K4ConfigClient {
  public:
    // The slot is the address of the processor's send-callback field.
    K4ConfigClient(HostSendCallback* sendCallbackSlot, const K4ConfigAppletInfo& info);

    // Asks for the configuration file's path; false only when the request
    // could not be built.
    bool getLocalConfigXmlPath(std::wstring& reply);
    // A synchronous request to the preference service.
    void sendToApplet(const std::wstring& messageName, const std::wstring& payload,
                      std::wstring& reply);
    // Reads the file; false when the path or the file is unusable, the maps
    // keeping what was read so far.
    bool load();
    // The value as text (character references resolved), or empty when the
    // namespace or key is absent.
    void getValue(std::wstring& value, const std::wstring& nameSpace, const std::wstring& key);

    std::map<std::wstring, std::wstring> redirections();
    std::wstring configText();

  private:
    HostSendCallback* sendCallbackSlot_;
    K4ConfigAppletInfo info_;
    platform::Mutex mutex_;  // never held over a send
    std::map<std::wstring, std::wstring> redirections_ GUARDED_BY(mutex_);
    std::map<std::wstring, std::map<std::wstring, std::wstring>> namespaces_ GUARDED_BY(mutex_);
    std::wstring configText_ GUARDED_BY(mutex_);
};
