#pragma once

// A folder manager over a real database in a temporary home, with clients
// whose messages are recorded and a panel that records what it is asked.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "applet/AppletInfo.h"
#include "applet/CmdCtrClient.h"
#include "applet/ContainerClient.h"
#include "applet/HostRecords.h"
#include "data/FileSyncUtilsTestSupport.h"
#include "data/FolderManager.h"
#include "data/ManagerTestSupport.h"
#include "platform/FileFaults.h"
#include "platform/FileShell.h"
#include "platform/ManualClock.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace foldertest {

namespace fs = std::filesystem;

inline const std::wstring kPublic = L"00000000-0000-0000-0000-000000000000";

inline std::wstring xpath(const std::wstring& xml, const std::wstring& query) {
    XMLParser parser;
    std::wstring value;
    if (!parser.initWithXMLString(xml) || !parser.stringValueForXQuery(query, value))
        return L"<missing>";
    return value;
}

struct SentMessage {
    std::wstring targetId;
    std::wstring name;
    std::wstring payload;
    bool async;
};

inline std::mutex& sentMutex() {
    static std::mutex m;
    return m;
}
inline std::vector<SentMessage>& sentMessages() {
    static std::vector<SentMessage> sent;
    return sent;
}
inline const wchar_t* recordSend(const HostMessage* message, ReleaseFunction*) {
    std::lock_guard guard(sentMutex());
    sentMessages().push_back(
        {message->targetId, message->messageName, message->payload, message->isAsync != 0});
    return nullptr;
}
inline std::vector<SentMessage> sentSnapshot() {
    std::lock_guard guard(sentMutex());
    return sentMessages();
}
inline std::vector<SentMessage> sentNamed(const std::wstring& name) {
    std::vector<SentMessage> found;
    for (const SentMessage& m : sentSnapshot())
        if (m.name == name) found.push_back(m);
    return found;
}
inline std::vector<std::wstring> sentNames() {
    std::vector<std::wstring> names;
    for (const SentMessage& m : sentSnapshot()) names.push_back(m.name);
    return names;
}
inline void clearSent() {
    std::lock_guard guard(sentMutex());
    sentMessages().clear();
}

class RecordingFolderPanel : public FolderManager::Panel {
  public:
    std::wstring activeCloudId() override { return active; }
    void sendAnalyticsEvent(const AnalyticsEventData& event) override {
        events.push_back(event.eventCode);
    }
    void onFolderMoveFailed(FolderManager& manager, const std::wstring& cloudId) override {
        moveFailures.push_back(cloudId);
        manager.takeFailedMoveCloudIds();
    }
    void showCleanUpFailedDialogAfterMove(const std::wstring& oldPath) override {
        cleanUpDialogs.push_back(oldPath);
    }
    void setCachedSyncFolderPath(const std::wstring& cloudId, const std::wstring& path) override {
        cachedPaths[cloudId] = path;
    }

    std::wstring active;
    std::vector<std::wstring> events;
    std::vector<std::wstring> moveFailures;
    std::vector<std::wstring> cleanUpDialogs;
    std::map<std::wstring, std::wstring> cachedPaths;
};

class FolderManagerTestBase : public datatest::ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        ASSERT_TRUE(manager.initDatabase());
        profile = home.root / "home";
        user = {L"a@example.com", L"u1", L"type1"};
        manager.setCurrentUser(user);
        seams.setClock(&clock);
        clearSent();
        sendSlot = &recordSend;
        AppletInfo info;
        info.id = L"Quillbay_BL";
        info.version = L"1.0";
        info.targetId = L"K4Container_BL";
        info.targetVersion = L"1.0";
        container = std::make_unique<ContainerClient>(info, &sendSlot);
        commandCentre = std::make_unique<CmdCtrClient>(&sendSlot, L"Quillbay_BL", L"1.0", L"i1");
        folders.initialize(&manager, container.get(), commandCentre.get());
        seams.setFolderOpener([this](const std::wstring& path) {
            opened.push_back(path);
            return true;
        });
    }

    // A cloud with its rows and, when asked, its folder.
    void addCloud(const std::wstring& cloudId, const std::wstring& name, const fs::path& folder,
                  bool createFolder = true) {
        ASSERT_TRUE(manager.addNewRecordInUsersTable());
        ASSERT_TRUE(manager.addNewRecordInFolderTable(cloudId, name, wide(folder), L"off"));
        if (cloudId == kPublic) {
            std::wstring bucket = L"b_" + kPublic;
            ASSERT_TRUE(manager.setBucketIdForUserIdAndCloudID(user.userId, kPublic, bucket));
            ASSERT_TRUE(manager.addNewRecordInBucketTable(bucket, wide(folder)));
        }
        if (createFolder) fs::create_directories(folder);
    }
    std::wstring folderOf(const std::wstring& cloudId) {
        std::wstring path;
        manager.getSyncFolderPath(cloudId, path);
        return path;
    }
    std::wstring customOf(const std::wstring& cloudId) {
        std::wstring path;
        manager.getCustomFolderLocation(cloudId, path);
        return path;
    }
    std::wstring favoriteOf(const std::wstring& cloudId) {
        std::wstring flag;
        manager.getFavorite(cloudId, flag);
        return flag;
    }

    HostSendCallback sendSlot = nullptr;
    std::unique_ptr<ContainerClient> container;
    std::unique_ptr<CmdCtrClient> commandCentre;
    RecordingFolderPanel panel;
    FolderManager folders{panel};
    platform::ManualClock clock;
    UserProfile user;
    fs::path profile;
    std::vector<std::wstring> opened;
};

}  // namespace foldertest
