/*
 * Brings the module up for each test, forces the processor into a signed-in, engine-ready state
 * and seeds two clouds, then clears the hub's records so that a test sees only its own traffic.
 * Tests put job states and preferences straight into the processor's maps, deliver engine messages
 * through the hub, and read the outcome from the processor, the database or the sent messages.
 * Helpers that touch the processor's maps directly hold the panel state guard and hand back
 * copies, so a test can compare them without holding a lock.
 */
#pragma once

// The panel processor with a signed-in user, a running sync engine, the
// public cloud and one private cloud, their database rows and sync folders
// in a temporary home, driven through the stand-in hub. The sync engine's
// answers come from BRDL, scripted or delivered by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "applet/DocumentReader.h"
#include "data/FileSyncDataManager.h"
#include "host/HubTest.h"
#include "host/SyncEngineJobs.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "platform/ThreadSafety.h"
#include "utils/StringUtils.h"

namespace jobtest {

namespace fs = std::filesystem;

inline const std::wstring kPublic = L"00000000-0000-0000-0000-000000000000";
inline const std::wstring kAcme = L"6f1c0a52-2b1e-4f57-9a3e-acme00000001";

// Escapes the JSON so that it can sit as text inside the payload element: < and & would otherwise
// be read as markup. Going character by character keeps the & of a fresh escape from being escaped
// again, so a<b&c becomes a&lt;b&amp;c.
inline std::wstring entitlement(const std::wstring& json) {
    std::wstring escaped;
    for (wchar_t c : json) {
        if (c == L'<') {
            escaped += L"&lt;";
        } else if (c == L'&') {
            escaped += L"&amp;";
        } else {
            escaped += c;
        }
    }
    return L"<krt-response><payload>" + escaped + L"</payload></krt-response>";
}

class SyncJobTest : public hub::HubTest {
  protected:
    void SetUp() override {
        HubTest::SetUp();
        // Both answers are registered before initializeModule, so a question asked during start-up
        // already finds them.
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
        hub().replyTo(L"Core", L"*", L"IsOnline", L"true");
        ASSERT_EQ(initializeModule(), 1);
        p = QuillbayBLMessageProcessor::GetInstance();
        // Replaces the real folder opener: the path is noted and success reported. The mutex is
        // there because the opener may run on another thread than the test that reads the list.
        seams_.setFolderOpener([this](const std::wstring& path) {
            std::lock_guard lock(openedMutex);
            opened.push_back(path);
            return true;
        });

        // The flags are set directly, so no sign-in or engine start has to be played before a test
        // can send job messages.
        p->isTQEPEnabled = true;
        p->isSignedIn = true;
        p->isBrindleRunning = true;
        p->isBrindleReady = true;
        p->isUIInitialized = true;
        UserProfile user{L"a@example.com", L"user-1", L"type1"};
        {
            // The inner scope releases the guard before the job manager and the cloud set-up below
            // are called.
            PanelStateGuard lock(*p);
            p->userProfile = user;
        }
        p->jobManager.setUserProfile(user);

        // Only the private cloud is listed in this feature data; the public one is made active by
        // its id a few lines on.
        ASSERT_TRUE(p->tqePrivate.parseCloudFeatureData(
            entitlement(L"[{\"id\":\"" + kAcme +
                        L"\",\"name\":\"Acme\",\"etag\":\"e\",\"private\":true,"
                        L"\"features\":{\"files\":{\"sync\":{\"uri\":\"https://sync.acme\"},"
                        L"\"view\":{\"uri\":\"https://view.acme\"}}},"
                        L"\"parameters\":{\"quota\":5,\"sharelink\":\"true\"}}]")));
        p->tqePrivate.refreshCloudState(true, true);
        p->tqePrivate.setActiveCloud(kPublic, L"Tessaly");

        ASSERT_TRUE(p->dataManager->isDatabaseOpen());
        // addNewRecordInUsersTable takes no arguments, so the current user has to be set before it
        // is called.
        p->dataManager->setCurrentUser(user);
        ASSERT_TRUE(p->dataManager->addNewRecordInUsersTable());
        addCloud(kPublic, L"Tessaly", "Tessaly Files");
        addCloud(kAcme, L"Acme", "Tessaly Files (Acme)");
        hub().clearRecords();
    }

    // Returns void because the ASSERT macros need that. The path is kept in folders, and both
    // clouds start with the stored status "off" and one file already in the folder.
    void addCloud(const std::wstring& cloudId, const std::wstring& name,
                  const std::string& folder) {
        const fs::path path = fs::path(home().path()) / folder;
        folders[cloudId] = StringUtils::fromUTF8String(path.string());
        // The rows first: a folder the database does not know would be set aside.
        ASSERT_TRUE(
            p->dataManager->addNewRecordInFolderTable(cloudId, name, folders[cloudId], L"off"));
        fs::create_directories(path);
        std::ofstream(path / "kept.txt") << "kept";
        // Only the public cloud gets a bucket. Its id is tied to "user-1", which has to stay the
        // same as the user id in SetUp.
        if (cloudId == kPublic) {
            const std::wstring bucket = L"b_" + kPublic;
            ASSERT_TRUE(p->dataManager->setBucketIdForUserIdAndCloudID(L"user-1", kPublic, bucket));
            ASSERT_TRUE(p->dataManager->addNewRecordInBucketTable(bucket, folders[cloudId]));
        }
    }

    // --- State -----------------------------------------------------------------

    void setJob(const std::wstring& cloudId, const std::wstring& state) {
        PanelStateGuard lock(*p);
        p->jobStates[cloudId] = state;
    }
    std::optional<std::wstring> job(const std::wstring& cloudId) { return p->jobState(cloudId); }
    // The copy is made while the guard is still held, so later changes by handlers do not reach
    // the caller's map.
    std::map<std::wstring, std::wstring> jobs() {
        PanelStateGuard lock(*p);
        return p->jobStates;
    }
    void setPreference(const std::wstring& cloudId, const std::wstring& preference) {
        PanelStateGuard lock(*p);
        p->preferences.syncPreferences[cloudId].preference = preference;
    }
    // The result of the lookup is not checked: status starts empty, so a lookup that fills in
    // nothing shows up as an empty string.
    std::wstring storedStatus(const std::wstring& cloudId) {
        std::wstring status;
        p->dataManager->getSyncStatus(cloudId, status);
        return status;
    }
    std::set<std::wstring> disabledFor(const std::wstring& reason) {
        PanelStateGuard lock(*p);
        // Looks up with find, as the index operator would add an empty entry for a reason that was
        // only asked about.
        auto it = p->disabledJobsByReason.find(reason);
        return it != p->disabledJobsByReason.end() ? it->second : std::set<std::wstring>{};
    }
    bool inFlight(const std::wstring& cloudId) {
        PanelStateGuard lock(*p);
        return p->syncToggleInFlight.count(cloudId) != 0;
    }
    std::vector<std::wstring> openedFolders() {
        std::lock_guard lock(openedMutex);
        return opened;
    }

    // --- Messages ----------------------------------------------------------------

    // The job requests sent to BRDL of one kind ("create", "enable", ...).
    std::vector<hub::SentMessage> requests(const std::wstring& kind) {
        return hub().sentNamed(L"sync.in.request.job." + kind);
    }
    std::size_t count(const std::wstring& kind) { return requests(kind).size(); }
    // The cloud ids of the requests of one kind, in order.
    std::vector<std::wstring> cloudsOf(const std::wstring& kind) {
        std::vector<std::wstring> ids;
        for (const hub::SentMessage& s : requests(kind))
            ids.push_back(DocumentReader(s.record.payload).text("cloudid"));
        return ids;
    }
    // Looks for the action as the whole text of an element, such as >Pause<, so a longer word that
    // merely contains it does not count. The result follows the order in which the events were
    // sent.
    std::vector<std::wstring> actionsSent() {
        std::vector<std::wstring> actions;
        for (const hub::SentMessage& s : hub().sentNamed(L"wexo.analytics.gqn.sendEvent")) {
            const std::wstring& text = s.record.payload;
            for (const wchar_t* action : {L"TurnON", L"Resume", L"TurnOFF", L"Pause"}) {
                if (text.find(std::wstring(L">") + action + L"<") != std::wstring::npos)
                    actions.push_back(action);
            }
        }
        return actions;
    }

    // A message of the sync engine, delivered on the calling thread.
    hub::Delivered fromEngine(const std::wstring& name, const std::wstring& payload) {
        // The sender has to be BRDL: the processor answers a job status from another sender with
        // "Failure".
        hub::MessageRecord m = hub::incomingMessage(name, payload);
        m.senderId = L"BRDL";
        m.senderVersion = L"1.0";
        return hub().deliver(m);
    }
    hub::Delivered answer(const std::wstring& kind, const std::wstring& status,
                          const std::wstring& cloudId, const std::wstring& requestId = L"r-1") {
        return hub().deliver(hub::jobAnswerMessage(kind, status, cloudId, requestId));
    }

    // The singleton, not owned here; null until SetUp has initialized the module.
    QuillbayBLMessageProcessor* p = nullptr;
    std::map<std::wstring, std::wstring> folders;
    std::mutex openedMutex;
    std::vector<std::wstring> opened;
};

}  // namespace jobtest
