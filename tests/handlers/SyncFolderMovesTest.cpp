// Choosing a new place for the sync folders and moving them there: the
// picker's answer, the dialogs, the confirmed move on real folders, a move
// that fails half-way, and the dialog that reports it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handlers/SyncJobTestSupport.h"
#include "platform/FileFaults.h"
#include "platform/FileShell.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;

constexpr const wchar_t* kSamePath = L"Fail: new path is same as old path";

class SyncFolderMoveTest : public SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        newParent = fs::path(home().path()) / "Documents";
        fs::create_directories(newParent);
        // The engine answers every destroy 300 ms later, on another thread.
        hub::JobAnswer destroyed;
        destroyed.kind = L"destroy";
        destroyed.delayMs = 300;
        hub::scriptJobAnswer(hub(), destroyed);
        p->isTrayNotificationEnabled();  // the cached folder paths
        hub().clearRecords();
    }

    std::wstring wide(const fs::path& path) { return StringUtils::fromUTF8String(path.string()); }
    fs::path narrow(const std::wstring& path) { return StringUtils::toUTF8String(path); }

    hub::Delivered fromContainer(const std::wstring& name, const std::wstring& payload) {
        hub::MessageRecord m = hub::incomingMessage(name, payload);
        m.senderId = L"K4Container_Native";
        return hub().deliver(m);
    }
    hub::Delivered fromUI(const std::wstring& name, const std::wstring& payload) {
        hub::MessageRecord m = hub::incomingMessage(name, payload);
        m.senderId = L"Quillbay_UI";
        return hub().deliver(m);
    }
    static std::wstring pickerAnswer(const std::wstring& cloudId, const std::wstring& path) {
        return L"<data><cloudID>" + cloudId + L"</cloudID><path>" + path + L"</path></data>";
    }
    static std::wstring dialogContext(const std::wstring& cloudId, const std::wstring& path) {
        return L"<filePath><cloudID>" + cloudId + L"</cloudID><path>" + path +
               L"</path></filePath>";
    }
    // Picks the folder and confirms the move, as the user does.
    hub::Delivered chooseAndConfirm(const std::wstring& cloudId, const std::wstring& path) {
        EXPECT_EQ(fromContainer(L"ShowFileOpenDialog_Response", pickerAnswer(cloudId, path)).reply,
                  L"Success");
        return fromUI(L"MoveSyncFolderClicked", dialogContext(cloudId, path));
    }

    std::wstring syncFolder(const std::wstring& cloudId) {
        std::wstring path;
        p->dataManager->getSyncFolderPath(cloudId, path);
        return path;
    }
    std::wstring customLocation(const std::wstring& cloudId) {
        std::wstring path;
        p->dataManager->getCustomFolderLocation(cloudId, path);
        return path;
    }
    std::wstring cachedFolder(const std::wstring& cloudId) {
        PanelStateGuard lock(*p);
        return p->preferences.syncPreferences[cloudId].folderPath;
    }
    std::vector<std::wstring> alertStates() {
        std::vector<std::wstring> states;
        for (const hub::SentMessage& s : hub().sentNamed(L"ShowAlert"))
            states.push_back(DocumentReader(s.record.payload).text("visibilityState"));
        return states;
    }
    std::vector<std::wstring> sortedCreates() {
        std::vector<std::wstring> created = cloudsOf(L"create");
        std::sort(created.begin(), created.end());
        return created;
    }
    std::size_t logIndex(const std::wstring& text) {
        const std::vector<hub::LogLine> logs = hub().logs();
        for (std::size_t i = 0; i < logs.size(); ++i) {
            if (logs[i].text.find(text) != std::wstring::npos) return i;
        }
        return logs.size();
    }

    fs::path newParent;
};

// ---- The picker's answer --------------------------------------------------

constexpr const wchar_t* kFine = L"The filepath you selected is fine and not on a network drive";
constexpr const wchar_t* kNetwork =
    L"The filepath you selected is on a network drive and therefore can't be moved";
constexpr const wchar_t* kInSyncFolder = L"lies in a sync folder";

struct PickerCase {
    const char* label;
    std::wstring cloudId;  // "<active>" for the active cloud's id
    std::wstring path;     // "<public>" and "<acme>" stand for the clouds' folders
    const wchar_t* answer;
    const wchar_t* dialog;  // the message sent to the UI, or nullptr
    const wchar_t* log;
};

TEST_F(SyncFolderMoveTest, PickerAnswers) {
    seams_.setFileSystemTypeProbe([this](const std::wstring& path, platform::FileSystemType& type) {
        type.magic = path == wide(fs::path(home().path()) / "nfs") ? 0x6969 : 0xEF53;
        return true;
    });
    fs::create_directories(fs::path(home().path()) / "nfs");
    const std::vector<PickerCase> cases = {
        {"a plain folder", kAcme, L"<documents>", L"Success", L"CHANGE_SYNC_LOCATION_DIALOG",
         kFine},
        {"no cloud id: the active cloud", L"", L"<documents>", L"Success",
         L"CHANGE_SYNC_LOCATION_DIALOG", kFine},
        {"an empty path", kAcme, L"", L"Failure", nullptr,
         L"FilePath recieve as empty in ShowFileOpenDialog_Response"},
        {"the cloud's own folder", kAcme, L"<acme>", kSamePath, nullptr, nullptr},
        {"its folder with a trailing separator", kAcme, L"<acme>/", kSamePath, nullptr,
         kInSyncFolder},
        {"a folder inside another cloud's folder", kAcme, L"<public>/Projects/2024", kSamePath,
         nullptr, kInSyncFolder},
        {"a folder that leads into a sync folder", kAcme, L"<documents>/../Tessaly Files",
         kSamePath, nullptr, kInSyncFolder},
        {"a network share", kAcme, L"//srv/share", L"Success",
         L"CHANGE_SYNC_LOCATION_NETWORK_ERROR_DIALOG", kNetwork},
        {"a missing folder on an NFS mount", kAcme, L"<nfs>/team/files", L"Success",
         L"CHANGE_SYNC_LOCATION_NETWORK_ERROR_DIALOG", kNetwork},
    };
    p->tqePrivate.setActiveCloud(kAcme, L"Acme");
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        p->canSelfUpdate = false;
        std::wstring path = c.path;
        StringUtils::replaceAll(path, L"<documents>", wide(newParent));
        StringUtils::replaceAll(path, L"<acme>", folders[kAcme]);
        StringUtils::replaceAll(path, L"<public>", folders[kPublic]);
        StringUtils::replaceAll(path, L"<nfs>", wide(fs::path(home().path()) / "nfs"));

        EXPECT_EQ(
            fromContainer(L"ShowFileOpenDialog_Response", pickerAnswer(c.cloudId, path)).reply,
            c.answer);
        if (c.log != nullptr) {
            EXPECT_TRUE(hasLog(c.log));
        }
        std::vector<hub::SentMessage> sent;
        for (const hub::SentMessage& s : hub().sent()) {
            if (s.record.messageName.starts_with(L"CHANGE_SYNC_LOCATION")) sent.push_back(s);
        }
        if (c.dialog == nullptr) {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(p->canSelfUpdate);
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].record.messageName, c.dialog);
        EXPECT_EQ(sent[0].record.targetId, L"Quillbay_UI");
        EXPECT_EQ(sent[0].record.isAsync, 1);
        // The dialog waits for its answer: no self-update meanwhile.
        EXPECT_FALSE(p->canSelfUpdate);
        const DocumentReader dialog(sent[0].record.payload);
        EXPECT_EQ(dialog.text("type"), L"modal");
        EXPECT_EQ(dialog.text("iconType"), L"FilesError");
        const DocumentReader context(dialog.text("context"));
        EXPECT_EQ(context.text("cloudID"), kAcme);
        const bool confirm = std::wstring(c.dialog) == L"CHANGE_SYNC_LOCATION_DIALOG";
        EXPECT_EQ(dialog.text("onActionMessage"),
                  confirm ? L"MoveSyncFolderClicked" : L"NetworkDriveErrorDialogClicked");
        EXPECT_EQ(context.has("path"), confirm);
        if (confirm) {
            EXPECT_EQ(context.text("path"), path);
        }
    }
    EXPECT_EQ(fromContainer(L"ShowFileOpenDialog_Response", L"<data>").reply, L"Failure");
    EXPECT_TRUE(hasLog(L"Unable to parse xml inside ShowFileOpenDialog_Response"));
}

// A place the folders cannot go is refused at the picker's answer, so no
// dialog offers it and nothing is stored: also when the sync folder is
// missing, where the move would only have recorded the new place.
TEST_F(SyncFolderMoveTest, PickedPlacesThatCannotHoldTheFolders) {
    struct Case {
        const char* label;
        std::wstring path;  // "<home>" stands for the temporary home
        bool accepted;
        const wchar_t* log;
    };
    const std::vector<Case> cases = {
        {"a relative path", L"rel-target", false,
         L"The filepath rel-target is not an absolute path"},
        {"a folder the kernel serves", L"/proc/1", false,
         L"The filepath /proc/1 is not a folder that can be written"},
        {"a file", L"<home>/notes.txt", false, L"is not a folder that can be written. Error: 267"},
        {"a missing folder", L"<home>/Gone", false,
         L"is not a folder that can be written. Error: 2"},
        {"a folder that refuses writing", L"<home>/Locked", false,
         L"is not a folder that can be written. Error: 5"},
        {"a folder that can be written", L"<home>/Documents", true, kFine},
    };
    for (const bool folderMissing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (folderMissing ? ", the folder missing" : ""));
            // A fresh home, database and panel for each case.
            TearDown();
            SetUp();
            p->tqePrivate.setActiveCloud(kAcme, L"Acme");
            const fs::path root(home().path());
            std::ofstream(root / "notes.txt") << "n";
            fs::create_directories(root / "Locked");
            platform::injectFileFault(platform::FileOperation::kWriteAccess, wide(root / "Locked"),
                                      5);
            if (folderMissing) fs::remove_all(narrow(folders[kAcme]));
            std::wstring path = c.path;
            StringUtils::replaceAll(path, L"<home>", wide(root));
            hub().clearRecords();

            EXPECT_EQ(
                fromContainer(L"ShowFileOpenDialog_Response", pickerAnswer(kAcme, path)).reply,
                c.accepted ? L"Success" : L"Failure");
            EXPECT_TRUE(hasLog(c.log));
            EXPECT_EQ(hub().countSent(L"CHANGE_SYNC_LOCATION_DIALOG"), c.accepted ? 1u : 0u);
            EXPECT_TRUE(c.accepted || p->canSelfUpdate);
            EXPECT_EQ(fromUI(L"MoveSyncFolderClicked", dialogContext(kAcme, path)).reply,
                      c.accepted ? L"Success" : L"Failure");
            for (const auto& [cloudId, old] : folders) {
                SCOPED_TRACE(StringUtils::toUTF8String(cloudId));
                const std::wstring moved = wide(fs::path(narrow(path)) / narrow(old).filename());
                EXPECT_EQ(syncFolder(cloudId), c.accepted ? moved : old);
                EXPECT_EQ(customLocation(cloudId), c.accepted ? path : L"");
            }
        }
    }
}

// ---- The dialogs' answers --------------------------------------------------

TEST_F(SyncFolderMoveTest, OnlyTheAnswerToTheOfferedMoveMovesFolders) {
    const std::wstring offered = wide(newParent);
    const std::wstring other = wide(fs::path(home().path()) / "Elsewhere");
    // No dialog was shown.
    EXPECT_EQ(fromUI(L"MoveSyncFolderClicked", dialogContext(kAcme, offered)).reply, L"Failure");

    fromContainer(L"ShowFileOpenDialog_Response", pickerAnswer(kAcme, offered));
    // An answer that names another place or cloud is not the dialog's.
    EXPECT_EQ(fromUI(L"MoveSyncFolderClicked", dialogContext(kAcme, other)).reply, L"Failure");
    EXPECT_EQ(fromUI(L"MoveSyncFolderClicked", dialogContext(kPublic, offered)).reply, L"Failure");
    EXPECT_FALSE(p->canSelfUpdate);
    EXPECT_TRUE(hasLog(L"the answer is ignored"));
    EXPECT_EQ(count(L"destroy"), 0u);
    EXPECT_EQ(syncFolder(kAcme), folders[kAcme]);

    // Cancelled: the offer is gone.
    EXPECT_EQ(fromUI(L"MoveSyncFolderClickedCancel", L"").reply, L"Success");
    EXPECT_TRUE(p->canSelfUpdate);
    EXPECT_EQ(fromUI(L"MoveSyncFolderClicked", dialogContext(kAcme, offered)).reply, L"Failure");

    // A network drive replaces the offer too.
    fromContainer(L"ShowFileOpenDialog_Response", pickerAnswer(kAcme, offered));
    fromContainer(L"ShowFileOpenDialog_Response", pickerAnswer(kAcme, L"//srv/share"));
    EXPECT_EQ(fromUI(L"MoveSyncFolderClicked", dialogContext(kAcme, offered)).reply, L"Failure");
    EXPECT_EQ(fromUI(L"NetworkDriveErrorDialogClickedCancel", L"").reply, L"Success");
    EXPECT_TRUE(p->canSelfUpdate);
    EXPECT_EQ(syncFolder(kAcme), folders[kAcme]);
}

TEST_F(SyncFolderMoveTest, TheNetworkDriveDialogLeadsBackToThePicker) {
    p->canSelfUpdate = false;
    EXPECT_EQ(fromUI(L"NetworkDriveErrorDialogClicked",
                     L"<filePath><cloudID>" + kAcme + L"</cloudID></filePath>")
                  .reply,
              L"Success");
    EXPECT_TRUE(p->canSelfUpdate);
    const auto picker = findSent(L"ShowFileOpenDialogWithData");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->record.targetId.rfind(L"K4Container_", 0), 0u);
    EXPECT_EQ(DocumentReader(picker->record.payload).text("cloudID"), kAcme);
}

TEST_F(SyncFolderMoveTest, PreferencesEntryUnlessThePanelIsHidden) {
    p->syncState.setText(SyncText::Title, L"Files tab");
    const hub::Delivered shown = fromContainer(L"GetPreferencesMetadata", L"");
    const DocumentReader entry(shown.reply);
    EXPECT_EQ(entry.text("icon"), L"Files");
    EXPECT_EQ(entry.text("tabName"), L"Files tab");

    hub().clearScript();
    hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"true");
    EXPECT_EQ(fromContainer(L"GetPreferencesMetadata", L"").reply, L"");
}

// ---- The move ---------------------------------------------------------------

TEST_F(SyncFolderMoveTest, AConfirmedMoveTakesEveryFolderWithItsFilesAndRestartsTheJobs) {
    setJob(kPublic, L"on");
    setJob(kAcme, L"paused");
    p->tqePrivate.setActiveCloud(kAcme, L"Acme");
    const std::wstring parent = wide(newParent);

    EXPECT_EQ(chooseAndConfirm(kAcme, parent).reply, L"Success");

    for (const auto& [cloudId, old] : folders) {
        SCOPED_TRACE(StringUtils::toUTF8String(cloudId));
        const fs::path moved = newParent / narrow(old).filename();
        EXPECT_TRUE(fs::exists(moved / "kept.txt"));
        EXPECT_FALSE(fs::exists(narrow(old)));
        EXPECT_EQ(syncFolder(cloudId), wide(moved));
        EXPECT_EQ(cachedFolder(cloudId), wide(moved));
        EXPECT_EQ(customLocation(cloudId), parent);
    }
    // The active cloud's folder goes first.
    EXPECT_LT(logIndex(L"Successfully moved sync folder from " + folders[kAcme] + L" to"),
              logIndex(L"Successfully moved sync folder from " + folders[kPublic] + L" to"));
    EXPECT_EQ(alertStates(), (std::vector<std::wstring>{L"modal", L"hide_modal"}));
    EXPECT_EQ(hub().countSent(L"DisableSignOut"), 1u);
    EXPECT_EQ(hub().countSent(L"EnableSignOut"), 1u);
    const auto location = findSent(L"ChangeFolderLocationInPrefUI");
    ASSERT_TRUE(location);
    EXPECT_EQ(DocumentReader(location->record.payload).text("folderLocation"), parent);
    EXPECT_EQ(sortedCreates(), (std::vector<std::wstring>{kPublic, kAcme}));
    EXPECT_TRUE(p->canSelfUpdate);
    EXPECT_TRUE(hub().sentNamed(L"ShowSyncErrorDialog").empty());
}

TEST_F(SyncFolderMoveTest, AMoveThatFailsHalfWayPutsTheFoldersBackAndRestartsTheJobs) {
    setJob(kPublic, L"on");
    setJob(kAcme, L"paused");
    p->tqePrivate.setActiveCloud(kAcme, L"Acme");
    // The public folder goes second; it cannot be renamed, so it is copied,
    // and the copy fails at its second file of three.
    const fs::path second = narrow(folders[kPublic]);
    std::ofstream(second / "a.txt") << "a";
    std::ofstream(second / "z.txt") << "z";
    seams_.injectFileFault(platform::FileOperation::kRename, folders[kPublic], 5, 100);
    seams_.injectFileFault(platform::FileOperation::kCopy, wide(second / "kept.txt"), 5, 100);
    const std::wstring parent = wide(newParent);

    EXPECT_EQ(chooseAndConfirm(kAcme, parent).reply, L"Success");

    // Every folder is where it was, whole, and the database says so.
    for (const auto& [cloudId, old] : folders) {
        SCOPED_TRACE(StringUtils::toUTF8String(cloudId));
        EXPECT_TRUE(fs::exists(narrow(old) / "kept.txt"));
        EXPECT_FALSE(fs::exists(newParent / narrow(old).filename()));
        EXPECT_EQ(syncFolder(cloudId), old);
        EXPECT_EQ(cachedFolder(cloudId), old);
        EXPECT_EQ(customLocation(cloudId), L"");
    }
    EXPECT_TRUE(fs::exists(second / "a.txt"));
    EXPECT_TRUE(fs::exists(second / "z.txt"));
    EXPECT_TRUE(hasLog(L"Unable to move folder - " + folders[kPublic]));

    // The failure dialog offers the place that was chosen, for a retry.
    EXPECT_TRUE(hasLog(L"Showing FolderCreationFailedDialog due to move operation failure"));
    const std::vector<hub::SentMessage> dialogs = hub().sentNamed(L"ShowSyncErrorDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const DocumentReader dialog(dialogs[0].record.payload);
    EXPECT_EQ(dialog.text("errorType"), L"FolderCreationFailed");
    EXPECT_EQ(dialog.text("context/cloudId"), kAcme);
    EXPECT_EQ(dialog.text("context/reason"), L"MoveFailure");
    EXPECT_EQ(dialog.text("context/name"), L"Tessaly Files");
    EXPECT_EQ(dialog.text("context/location"), parent);
    EXPECT_TRUE(p->folderManager.getFailedMoveCloudIds().empty());

    EXPECT_EQ(hub().countSent(L"ChangeFolderLocationInPrefUI"), 0u);
    EXPECT_EQ(alertStates(), (std::vector<std::wstring>{L"modal", L"hide_modal"}));
    EXPECT_TRUE(p->canSelfUpdate);
    // Syncing goes on where the folders are.
    EXPECT_EQ(sortedCreates(), (std::vector<std::wstring>{kPublic, kAcme}));
}

TEST_F(SyncFolderMoveTest, RestoringCreatesOnlyTheActiveCloudsJob) {
    fs::create_directories(newParent);
    ASSERT_TRUE(p->dataManager->addCustomFolderLocation(kAcme, wide(newParent)));
    setJob(kPublic, L"on");
    setJob(kAcme, L"on");
    EXPECT_TRUE(p->relocateSyncFolders(kPublic, wide(fs::path(home().path())), true));
    EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{kPublic});
    EXPECT_EQ(customLocation(kAcme), L"");
}

TEST_F(SyncFolderMoveTest, ARestoreThatFailsLeavesTheFolderWhereItIsAndSaysSo) {
    const fs::path away = newParent / "Tessaly Files (Acme)";
    fs::rename(narrow(folders[kAcme]), away);
    ASSERT_TRUE(p->dataManager->setSyncFolderPath(kAcme, wide(away)));
    ASSERT_TRUE(p->dataManager->addCustomFolderLocation(kAcme, wide(newParent)));
    setJob(kAcme, L"on");
    seams_.injectFileFault(platform::FileOperation::kRename, wide(away), 5, 100);
    seams_.injectFileFault(platform::FileOperation::kCopy, wide(away / "kept.txt"), 5, 100);

    p->HandleRestoreFailure(kAcme, L"restore", L"FolderCreationFailed", wide(newParent),
                            L"Tessaly Files (Acme)");

    EXPECT_TRUE(fs::exists(away / "kept.txt"));
    EXPECT_FALSE(fs::exists(narrow(folders[kAcme])));
    EXPECT_EQ(syncFolder(kAcme), wide(away));
    EXPECT_EQ(customLocation(kAcme), wide(newParent));
    const std::vector<hub::SentMessage> dialogs = hub().sentNamed(L"ShowSyncErrorDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const DocumentReader dialog(dialogs[0].record.payload);
    EXPECT_EQ(dialog.text("errorType"), L"FolderRestoreFailed");
    EXPECT_EQ(dialog.text("context/location"), wide(fs::path(home().path())));
    EXPECT_EQ(hub().countSent(L"ChangeFolderLocationInPrefUI"), 0u);
    EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{kAcme});
    EXPECT_TRUE(p->canSelfUpdate);
}

// ---- The failure dialog -------------------------------------------------------

struct FailureCase {
    const char* label;
    std::set<std::wstring> failed;
    std::wstring given;
    const wchar_t* name;
    bool acmeLocation;  // the location is Acme's recorded one, else the profile folder
};

TEST_F(SyncFolderMoveTest, TheFailureDialogDescribesTheRightCloud) {
    const fs::path acmeLocation = fs::path(home().path()) / "acme-place";
    ASSERT_TRUE(p->dataManager->addCustomFolderLocation(kAcme, wide(acmeLocation)));
    const std::vector<FailureCase> cases = {
        {"none failed: the active cloud", {}, kAcme, L"Tessaly Files", false},
        {"the active cloud failed", {kPublic, kAcme}, kAcme, L"Tessaly Files", false},
        {"the given cloud failed", {kAcme}, kAcme, L"Tessaly Files (Acme)", true},
        {"another cloud failed", {kAcme}, L"", L"Tessaly Files (Acme)", true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        p->syncErrorDialogs.clearShown(SyncErrorDialogKind::FolderCreationFailed, c.given);
        p->folderManager.setFailedMoveCloudIds(c.failed);
        p->onFolderMoveFailed(c.given);
        const std::vector<hub::SentMessage> dialogs = hub().sentNamed(L"ShowSyncErrorDialog");
        ASSERT_EQ(dialogs.size(), 1u);
        const DocumentReader dialog(dialogs[0].record.payload);
        EXPECT_EQ(dialog.text("context/cloudId"), c.given);
        EXPECT_EQ(dialog.text("context/name"), c.name);
        EXPECT_EQ(dialog.text("context/location"),
                  c.acmeLocation ? wide(acmeLocation) : wide(fs::path(home().path())));
        EXPECT_TRUE(p->folderManager.getFailedMoveCloudIds().empty());
    }
}

}  // namespace
