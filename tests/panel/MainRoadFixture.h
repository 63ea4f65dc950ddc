/*
 * Replies registered on the hub read the fixture's members at the moment a query arrives, so a
 * changed switch takes effect with the next query. SetUp registers those replies before it
 * initializes the module, then writes the processor's flags and one cloud's preference directly,
 * and clears the hub's records last. From there a test delivers engine documents built by
 * message() and status(), and checks the payloads that were sent or the processor's state. That
 * state is read and changed under PanelStateGuard, while the switches are atomic because a reply
 * can run on another thread.
 */
#pragma once

// A signed-in panel driven through the stand-in hub, for the tests of the
// sync status, view state and view updates. Sign-in itself is not run: the
// readiness flags are set directly. The hub answers the container's
// queries from the fields below, so a test changes an answer by setting one.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "host/HubTest.h"
#include "host/LocalizationDictionary.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "panel/TqePrivate.h"
#include "platform/ThreadSafety.h"
#include "utils/XMLParser.h"

namespace mainroad_test {

inline constexpr const wchar_t* kPublicCloud = L"00000000-0000-0000-0000-000000000000";
inline constexpr const wchar_t* kPrivateCloud = L"11111111-2222-3333-4444-555555555555";
inline constexpr const wchar_t* kSyncFolder = L"/home/user/Tessaly Files";

// The texts the tests read back, placeholders included.
inline void addTestTexts(hub::LocalizationDictionary& d) {
    // The last percent sign stands outside the @#<...>@# marker, so it is ordinary text and not
    // part of the placeholder.
    d.set(L"$$$/Quillbay/PercentageText", L"@#<percentage>@#% used");
    d.set(L"$$$/Quillbay/QuotaText", L"@#<usedSpace>@# of @#<totalSpace>@#");
    d.set(L"$$$/Quillbay/SyncedStatusText", L"Up to date");
    d.set(L"$$$/Quillbay/SyncingStatusText", L"Syncing");
    d.set(L"$$$/Quillbay/PausedStatusText", L"Paused");
    d.set(L"$$$/Quillbay/StatusBarSyncPaused", L"Sync is paused");
    d.set(L"$$$/Quillbay/ResumingText", L"Resuming");
    d.set(L"$$$/Quillbay/SyncErrorStatusText", L"Sync error");
    d.set(L"$$$/Quillbay/OutOfStorageStatusText", L"Out of storage");
    d.set(L"$$$/Quillbay/MigratingStatusText", L"Migrating");
    d.set(L"$$$/Quillbay/MigratingInfoText1", L"Moving your files");
    d.set(L"$$$/Quillbay/MigratingInfoText2", L"This takes a while");
    d.set(L"$$$/Quillbay/StatusBarSyncingText", L"Syncing @#<filesSynced>@# of @#<totalFiles>@#");
    d.set(L"$$$/Quillbay/StatusBarSyncingTimeLeftText", L"@#<timeLeft>@# left");
    d.set(L"$$$/Quillbay/SecondText", L"@#<time>@# s");
    d.set(L"$$$/Quillbay/MinuteText", L"@#<time>@# min");
    d.set(L"$$$/Quillbay/HourText", L"@#<time>@# h");
    d.set(L"$$$/Quillbay/Err_OutOfStorage_Notification", L"Storage full");
    d.set(L"$$$/Quillbay/Err_OutOfStorage", L"Your storage is full");
    d.set(L"$$$/Quillbay/Err_OutOfStorage_Resolution", L"Free some space");
    d.set(L"$$$/Quillbay/Err_OutOfStorage_Link", L"Manage storage");
    d.set(L"$$$/Quillbay/Err_HardDriveFull_Notification", L"Disk full");
    d.set(L"$$$/Quillbay/Err_HardDriveFull", L"Your disk is full");
    d.set(L"$$$/Quillbay/Err_HardDriveFull_Resolution", L"Free some disk space");
    // Here the two slots are bare # signs without names, so only their order tells them apart.
    d.set(L"$$$/Quillbay/ErrorString_One", L"Could not sync # (#)");
    d.set(L"$$$/Quillbay/ErrorString_Many", L"Some files could not sync");
    d.set(L"$$$/Quillbay/Err_AboutToReachStorageLimit_Notification", L"Storage almost full");
}

class MainRoadTest : public hub::HubTest {
  protected:
    void SetUp() override {
        hub::HubTest::SetUp();
        // A failed assertion leaves this SetUp at once, before the replies are registered and the
        // module is initialized. It does not by itself stop a derived SetUp that called this one.
        ASSERT_TRUE(dictionary.load(
            StringUtils::fromUTF8String(QUILLBAY_SOURCE_DIR "/host/testdata/dictionary.xml")));
        addTestTexts(dictionary);
        // The replies capture this and look at the members on each call. The fixture must
        // therefore outlive every query the hub can still pass to them.
        hub_->replyWith(L"Applet", L"LocManager_CoreExt", L"LocalizeData",
                        [this](const hub::SentMessage& sent) -> std::optional<std::wstring> {
                            return dictionary.answer(sent.record.payload);
                        });
        hub_->replyWith(L"Applet", L"K4Container_BL", L"IsPanelHidden",
                        [this](const hub::SentMessage&) -> std::optional<std::wstring> {
                            return panelHidden ? L"true" : L"false";
                        });
        hub_->replyWith(L"Applet", L"K4Container_BL", L"IsWindowVisible",
                        [this](const hub::SentMessage&) -> std::optional<std::wstring> {
                            return windowVisible ? L"true" : L"false";
                        });
        hub_->replyWith(L"Core", L"*", L"IsOnline",
                        [this](const hub::SentMessage&) -> std::optional<std::wstring> {
                            return online ? L"true" : L"false";
                        });
        hub_->replyWith(
            L"Applet", L"K4Prefs_CoreExt", L"GetValue",
            [this](const hub::SentMessage& sent) -> std::optional<std::wstring> {
                // Only the tray preference has a switch. A read of another preference is answered
                // with an empty text, which is still an answer and not an empty optional.
                if (sent.record.payload.find(L"showTrayNotifications") != std::wstring::npos) {
                    // The hook runs before the switch is read, so a hook that sets
                    // trayNotificationsOn to false turns this same answer into 0.
                    if (whileTrayGateIsAsked) whileTrayGateIsAsked();
                    return trayNotificationsOn ? L"1" : L"0";
                }
                return L"";
            });
        // Comes after the replies are in place, so queries made during initialization already find
        // them, and before processor() is first used.
        ASSERT_EQ(initializeModule(), 1);
        QuillbayBLMessageProcessor& p = processor();
        p.isSignedIn = true;
        p.isBrindleRunning = true;
        p.isBrindleReady = true;
        p.isUIInitialized = true;
        p.isPanelVisible = true;
        p.tqePrivate.setActiveCloud(kPublicCloud, L"Tessaly");
        setPreference(kPublicCloud, L"on");
        // Drops what initialization and the lines above sent, so that counts in a test start from
        // zero.
        hub_->clearRecords();
    }

    // Dereferences the instance unchecked, so it may be called only while the module is
    // initialized. After restart() a reference obtained earlier must be fetched again.
    QuillbayBLMessageProcessor& processor() { return *QuillbayBLMessageProcessor::GetInstance(); }
    // Starts again with a fresh processor, hub and home, for the next case
    // of a table.
    void restart() {
        // The switches are reset between the two calls: shutdown still sees the values of the
        // finished case, and the new initialization sees the defaults. Both calls are virtual, so
        // the overrides of a derived fixture run as well.
        TearDown();
        panelHidden = false;
        windowVisible = true;
        online = true;
        trayNotificationsOn = true;
        whileTrayGateIsAsked = nullptr;
        SetUp();
    }

    void setPreference(const std::wstring& cloudId, const std::wstring& preference) {
        PanelStateGuard lock(processor());
        // Replaces the whole entry, so a folder path set earlier is overwritten with kSyncFolder.
        // Writing the map directly bypasses the processor's own handling of a preference change.
        processor().preferences.syncPreferences[cloudId] = {preference, kSyncFolder};
    }

    // A copy of a cloud's record, taken under the processor's lock.
    CloudSyncRecord record(const std::wstring& cloudId = kPublicCloud) {
        PanelStateGuard lock(processor());
        return processor().syncState.record(cloudId);
    }
    template <typename F>
    void editRecord(const std::wstring& cloudId, F&& edit) {
        PanelStateGuard lock(processor());
        // The edit runs with the lock held, so it must not wait for another thread that needs the
        // same lock.
        edit(processor().syncState.record(cloudId));
    }
    std::list<std::wstring> itemErrors(const std::wstring& cloudId = kPublicCloud) {
        PanelStateGuard lock(processor());
        return processor().itemErrorsByCloud[cloudId];
    }

    // A message from the sync engine.
    hub::Delivered fromEngine(const std::wstring& name, const std::wstring& payload) {
        return hub_->deliver(engineMessage(name, payload));
    }
    static hub::MessageRecord engineMessage(const std::wstring& name, const std::wstring& payload) {
        hub::MessageRecord message = hub::incomingMessage(name, payload);
        // Set after incomingMessage has filled in the record, so that this sender id is the one
        // that stays.
        message.senderId = L"BRDL";
        return message;
    }
    // An engine document about one cloud.
    static std::wstring message(const std::wstring& cloudId, const std::wstring& inner) {
        // Both arguments are inserted without escaping. That lets inner carry whole elements, but
        // an id containing < or & would give a malformed document.
        return L"<message><cloudid>" + cloudId + L"</cloudid>" + inner + L"</message>";
    }
    // For example, status(L"c", L"a", L"b") puts majorstate a and minorstate b after cloudid c,
    // and extra would follow minorstate inside the same message element.
    static std::wstring status(const std::wstring& cloudId, const std::wstring& major,
                               const std::wstring& minor, const std::wstring& extra = L"") {
        return message(cloudId, L"<majorstate>" + major + L"</majorstate><minorstate>" + minor +
                                    L"</minorstate>" + extra);
    }

    std::vector<std::wstring> payloadsOf(const std::wstring& name) const {
        std::vector<std::wstring> payloads;
        for (const hub::SentMessage& sent : hub_->sentNamed(name))
            payloads.push_back(sent.record.payload);
        return payloads;
    }
    std::size_t countSent(const std::wstring& name) const { return hub_->countSent(name); }

    // The text at a query, or "<missing>".
    static std::wstring xpath(const std::wstring& xml, const std::wstring& query) {
        XMLParser parser;
        std::wstring value;
        // XML that cannot be parsed and a query without a result give the same text, so a test
        // that expects <missing> does not show which of the two happened.
        if (!parser.initWithXMLString(xml) || !parser.stringValueForXQuery(query, value))
            return L"<missing>";
        return value;
    }

    hub::LocalizationDictionary dictionary;
    // Atomic because a test may change a switch while another thread is being answered. The hook
    // below is a plain std::function, so it must be set while no other thread can be reading it.
    std::atomic<bool> panelHidden{false};
    std::atomic<bool> windowVisible{true};
    std::atomic<bool> online{true};
    std::atomic<bool> trayNotificationsOn{true};
    // Runs on the sending thread while a tray notification waits for the
    // hub's answer to its preference read.
    std::function<void()> whileTrayGateIsAsked;
};

}  // namespace mainroad_test
