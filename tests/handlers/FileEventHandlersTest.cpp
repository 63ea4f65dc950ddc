// The sync engine's file events, the changed-file lists they fill and the
// tray notification that sums up a span of local changes.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "applet/DocumentReader.h"
#include "host/HubTest.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ThreadSafety.h"

namespace {

// Two cloud ids, so the tests can check that events for one cloud stay out of the other's lists.
// Both are plain ASCII, which the narrowing copy in the burst test relies on.
const std::wstring kCloud = L"6f1c0a52-2b1e-4f57-9a3e-acme00000001";
const std::wstring kOtherCloud = L"00000000-0000-0000-0000-000000000000";

// One event element; attributes left empty are left out.
struct Event {
    // The defaults describe a finished local file event without an error, so {L"create",
    // L"/f/new.txt"} is enough for the common case. The tests pass arguments by position. A new
    // parameter therefore belongs at the end, or strings such as side and stage silently change
    // places.
    Event(std::wstring operation, std::wstring path, std::wstring to = L"",
          std::wstring side = L"local", std::wstring stage = L"after", std::wstring error = L"",
          bool folder = false)
        : operation(std::move(operation)),
          path(std::move(path)),
          to(std::move(to)),
          side(std::move(side)),
          stage(std::move(stage)),
          error(std::move(error)),
          folder(folder) {}
    std::wstring operation;
    std::wstring path;
    std::wstring to;
    std::wstring side;
    std::wstring stage;
    std::wstring error;
    bool folder;
};

// Builds the engine's XML by joining strings, with the events in vector order. Nothing is escaped,
// so ids and paths passed in must be free of quotes, ampersands and angle brackets, or the payload
// stops being well-formed XML. An empty vector still gives a valid message with an empty events
// element.
std::wstring eventsMessage(const std::wstring& cloudId, const std::vector<Event>& events) {
    std::wstring xml = L"<message><cloudid>" + cloudId + L"</cloudid><events>";
    for (const Event& e : events) {
        xml += L"<event";
        // Skipping empty values lets a test tell a missing attribute from a filled one. is_folder
        // is written for each event, because its value is "true" or "false" and so never empty.
        auto attribute = [&](const wchar_t* name, const std::wstring& value) {
            if (!value.empty()) xml += std::wstring(L" ") + name + L"=\"" + value + L"\"";
        };
        attribute(L"stage", e.stage);
        attribute(L"operation", e.operation);
        attribute(L"path", e.path);
        attribute(L"to", e.to);
        attribute(L"is_folder", e.folder ? L"true" : L"false");
        attribute(L"side", e.side);
        attribute(L"err_type", e.error);
        xml += L"/>";
    }
    return xml + L"</events></message>";
}

class FileEventTest : public hub::HubTest {
  protected:
    // The base set-up has to run before the module is initialised, and p may only be fetched after
    // that. A failed ASSERT_EQ leaves p null, and gtest then skips the test body, so nothing
    // dereferences it.
    void SetUp() override {
        HubTest::SetUp();
        ASSERT_EQ(initializeModule(), 1);
        p = QuillbayBLMessageProcessor::GetInstance();
        // Each summary text names its key, so a test sees which one was used
        // and what replaced "#".
        for (const LocalizedTextKey& key : SyncStateModel::textKeys()) {
            // The text's id is the key's position in the table, found by subtracting pointers.
            // This holds only while textKeys() returns a reference to the same contiguous table on
            // each call and SyncText numbers its values in table order.
            const auto id = static_cast<SyncText>(&key - SyncStateModel::textKeys().data());
            // With "#" as the only variable part, the summary for three deleted files reads
            // $$$/Quillbay/MultipleFilesRemoved=3. One string comparison then checks both the
            // chosen text and the number or name put into it.
            p->syncState.setText(id, std::wstring(key.key) + L"=#");
        }
        // Drops what start-up sent and logged, so that counts in the tests begin at zero.
        hub().clearRecords();
    }

    hub::Delivered fileEvents(const std::wstring& cloudId, const std::vector<Event>& events) {
        return hub().deliver(fileEventRecord(cloudId, events));
    }
    // Kept apart from fileEvents() and static so that a record can be altered before delivery, or
    // collected into a burst that is delivered later from several threads.
    static hub::MessageRecord fileEventRecord(const std::wstring& cloudId,
                                              const std::vector<Event>& events) {
        hub::MessageRecord m =
            hub::incomingMessage(L"sync.out.notify.job.fileevent", eventsMessage(cloudId, events));
        m.senderId = L"BRDL";
        return m;
    }

    // Copies the list while the guard is held. The caller can then walk the result without a lock,
    // even though handlers on other threads may change the original.
    std::list<std::wstring> changed(const std::wstring& cloudId) {
        PanelStateGuard lock(*p);
        return p->syncState.record(cloudId).changedFiles;
    }
    std::list<std::wstring> deleted(const std::wstring& cloudId) {
        PanelStateGuard lock(*p);
        return p->syncState.record(cloudId).deletedFiles;
    }
    // These operations are guarded by their own named lock, not by the panel state guard used for
    // the two lists above. The subscript creates an empty entry for an unknown cloud, so an empty
    // result does not tell whether the cloud was known before.
    std::list<LocalFileOperation> local(const std::wstring& cloudId) {
        NamedLockGuard guard(p->recentlyChangedFilesLock);
        return p->recentlyChangedFiles[cloudId];
    }

    // Counts from the last clearRecords(), so a test that does not clear in between sees a running
    // total.
    std::vector<hub::SentMessage> trayNotifications() {
        return hub().sentNamed(L"ShowTrayNotification");
    }

    QuillbayBLMessageProcessor* p = nullptr;
};

// One call to showFileOperationTrayNotification and what it should show. The path member is not a
// path but a short key into the test's paths map: L"a" stands for /home/u/Files/a.txt.
struct SummaryCase {
    const char* label;
    std::list<LocalFileOperation> operations;
    const wchar_t* message;
    const wchar_t* path;  // in the click context, or nullptr for none
};

// The rules in the table: one operation gives the "_One" text with the last part of its path.
// Several of one kind give a count, worded for files, folders or, when both occur, items. Mixed
// kinds fall back to MultipleItemsUpdated. Moves (2) and overwrites (3) share the "Updated" texts,
// next to 0 for created and 1 for deleted.
TEST_F(FileEventTest, TheSummaryNamesTheKindAndTheItems) {
    const std::wstring a = L"/home/u/Files/a.txt";
    const std::wstring b = L"/home/u/Files/b.txt";
    const std::wstring photos = L"/home/u/Files/Photos";
    const std::wstring music = L"/home/u/Files/Music";
    // The count is of operations, not of distinct paths: a.txt, b.txt and a.txt again make 3. The
    // click context carries a path only when the operations are of one kind, are not deletions and
    // are all files or all folders. It is then the last one's path, so Photos followed by Music
    // gives Music.
    const std::vector<SummaryCase> cases = {
        {"one file created", {{0, a, false}}, L"$$$/Quillbay/FileOrFolderAdded_One=a.txt", L"a"},
        {"one folder created",
         {{0, photos, true}},
         L"$$$/Quillbay/FileOrFolderAdded_One=Photos",
         L"photos"},
        {"one file deleted",
         {{1, a, false}},
         L"$$$/Quillbay/FileOrFolderRemoved_One=a.txt",
         nullptr},
        {"three files deleted",
         {{1, a, false}, {1, b, false}, {1, a, false}},
         L"$$$/Quillbay/MultipleFilesRemoved=3",
         nullptr},
        {"two folders moved",
         {{2, photos, true}, {2, music, true}},
         L"$$$/Quillbay/MultipleFoldersUpdated=2",
         L"music"},
        {"one folder moved",
         {{2, music, true}},
         L"$$$/Quillbay/FileOrFolderUpdated_One=Music",
         L"music"},
        {"two files overwritten",
         {{3, a, false}, {3, b, false}},
         L"$$$/Quillbay/MultipleFilesUpdated=2",
         L"b"},
        {"two folders created",
         {{0, photos, true}, {0, music, true}},
         L"$$$/Quillbay/MultipleFoldersAdded=2",
         L"music"},
        {"a file and a folder created",
         {{0, a, false}, {0, photos, true}},
         L"$$$/Quillbay/MultipleItemsAdded=2",
         nullptr},
        {"a file and a folder deleted",
         {{1, a, false}, {1, photos, true}},
         L"$$$/Quillbay/MultipleItemsRemoved=2",
         nullptr},
        {"files and folders moved",
         {{2, a, false}, {2, photos, true}, {2, b, false}},
         L"$$$/Quillbay/MultipleItemsUpdated=3",
         nullptr},
        {"a file created and one overwritten",
         {{0, a, false}, {3, b, false}},
         L"$$$/Quillbay/MultipleItemsUpdated=2",
         nullptr},
        {"two created, one deleted, one moved",
         {{0, a, false}, {1, b, false}, {0, a, false}, {2, b, false}},
         L"$$$/Quillbay/MultipleItemsUpdated=4",
         nullptr},
    };
    const std::map<std::wstring, std::wstring> paths = {
        {L"a", a}, {L"b", b}, {L"photos", photos}, {L"music", music}};
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the single notification expected below would be counted together with those
        // of earlier cases.
        hub().clearRecords();
        p->showFileOperationTrayNotification(kCloud, c.operations);
        const std::vector<hub::SentMessage> shown = trayNotifications();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].record.targetId, L"TrayNotificationManager_CoreExt");
        const DocumentReader notification(shown[0].record.payload);
        EXPECT_EQ(notification.text("message"), c.message);
        EXPECT_EQ(notification.text("iconType"), L"info");
        EXPECT_EQ(notification.text("onActionMessage"), L"TrayNotificationClickedForFileOperation");
        // The context is itself an XML document carried as text inside the notification, so it is
        // parsed a second time.
        const DocumentReader context(notification.text("context"));
        EXPECT_EQ(context.rootName(), L"clickAction");
        EXPECT_EQ(context.text("cloudId"), kCloud);
        if (c.path) {
            // Comparing the whole list of child names also fails on an extra element, and in the
            // other branch proves that path is left out rather than sent empty.
            EXPECT_EQ(context.childNames(), (std::vector<std::wstring>{L"cloudId", L"path"}));
            EXPECT_EQ(context.text("path"), paths.at(c.path));
        } else {
            EXPECT_EQ(context.childNames(), std::vector<std::wstring>{L"cloudId"});
        }
    }
}

TEST_F(FileEventTest, TrayNotificationsTurnedOffShowNothing) {
    // The canned reply must be in place before the call, because the preference is read while the
    // notification is being prepared. A value of "0" means turned off.
    hub().replyTo(L"Applet", L"K4Prefs_CoreExt", L"GetValue", L"0");
    p->showFileOperationTrayNotification(kCloud, {{0, L"/home/u/Files/a.txt", false}});
    EXPECT_TRUE(trayNotifications().empty());
    const auto refusal = findLog(L"Not showing notification as off from preferences");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->level, 20);
    const auto read = findSent(L"GetValue");
    ASSERT_TRUE(read.has_value());
    // The payload has to name both the preference and the group it belongs to. With either one
    // wrong, the canned reply would still arrive and the checks above would still pass.
    EXPECT_NE(read->record.payload.find(L"files.general.showTrayNotifications"),
              std::wstring::npos);
    EXPECT_NE(read->record.payload.find(L"com.orvane.wex.notifications"), std::wstring::npos);
}

// An event counts when its stage is "after" and its error is empty or "success", so early.txt and
// conflict.txt are dropped. Local and remote events both fill the changed and deleted lists, while
// only local ones become operations for the summary.
TEST_F(FileEventTest, OnlyFinishedEventsAreListedAndOnlyLocalOnesSummed) {
    const std::vector<Event> events = {
        {L"create", L"/f/new.txt"},
        {L"create", L"/f/early.txt", L"", L"local", L"before"},
        {L"overwrite", L"/f/conflict.txt", L"", L"local", L"after", L"conflict"},
        {L"overwrite", L"/f/done.txt", L"", L"local", L"after", L"success"},
        {L"move", L"/f/old.txt", L"/f/moved.txt"},
        {L"delete", L"/f/gone.txt", L"", L"remote"},
        {L"create", L"/f/Album", L"", L"remote", L"after", L"", true},
        {L"rename", L"/f/unknown-kind.txt"},
    };
    EXPECT_EQ(fileEvents(kCloud, events).reply, L"Success");
    // A move is listed under its destination, so moved.txt appears and old.txt does not. An
    // operation the panel does not know, here "rename", is still listed as a change.
    EXPECT_EQ(changed(kCloud),
              (std::list<std::wstring>{L"/f/new.txt", L"/f/done.txt", L"/f/moved.txt", L"/f/Album",
                                       L"/f/unknown-kind.txt"}));
    EXPECT_EQ(deleted(kCloud), std::list<std::wstring>{L"/f/gone.txt"});
    std::vector<std::wstring> summed;
    std::vector<std::int32_t> types;
    for (const LocalFileOperation& op : local(kCloud)) {
        summed.push_back(op.path);
        types.push_back(op.type);
        // Album is the only folder among the events and it is remote, so no folder may turn up
        // here.
        EXPECT_FALSE(op.isFolder);
    }
    EXPECT_EQ(summed, (std::vector<std::wstring>{L"/f/new.txt", L"/f/done.txt", L"/f/moved.txt",
                                                 L"/f/unknown-kind.txt"}));
    // In the order of the paths above: create is 0, overwrite 3, move 2, and the unknown "rename"
    // falls back to 0, the same as a create.
    EXPECT_EQ(types, (std::vector<std::int32_t>{0, 3, 2, 0}));
    EXPECT_TRUE(changed(kOtherCloud).empty());
    EXPECT_TRUE(hasLog(L"Recieved sync.out.notify.job.fileevent from Brindle: <message>"));
}

TEST_F(FileEventTest, APayloadThatIsNotXmlChangesNothing) {
    // Starts from a valid record and replaces only the payload, so the name and sender stay right
    // and the failure can come only from the broken XML.
    hub::MessageRecord m = fileEventRecord(kCloud, {});
    m.payload = L"<message><cloudid>";
    EXPECT_EQ(hub().deliver(m).reply, L"Failure");
    PanelStateGuard lock(*p);
    // count() looks the cloud up without inserting it, so the check cannot create the very record
    // it is meant to rule out.
    EXPECT_EQ(p->syncState.cloudRecords.count(kCloud), 0u);
}

// Follows one span from its first event to the start of the next. Two messages add up to create,
// delete and create, and going idle sums them up in a single notification. As the kinds are mixed,
// its text is MultipleItemsUpdated with 3.
TEST_F(FileEventTest, IdleAndCompleteShowsTheSpanAndTheNextEventStartsANewOne) {
    fileEvents(kCloud, {{L"create", L"/f/a.txt"}, {L"delete", L"/f/b.txt"}});
    fileEvents(kCloud, {{L"create", L"/f/c.txt"}});
    EXPECT_TRUE(trayNotifications().empty());

    EXPECT_TRUE(p->stateManager.onIdleComplete(kCloud, p->syncState.minorStateValue(L"complete")));
    const std::vector<hub::SentMessage> shown = trayNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(DocumentReader(shown[0].record.payload).text("message"),
              L"$$$/Quillbay/MultipleItemsUpdated=3");
    // The menu keeps showing the span until the next change comes.
    EXPECT_TRUE(local(kCloud).empty());
    EXPECT_EQ(changed(kCloud).size(), 2u);
    EXPECT_EQ(deleted(kCloud).size(), 1u);

    // Idle again with nothing new: no notification.
    p->stateManager.onIdleComplete(kCloud, p->syncState.minorStateValue(L"complete"));
    // Records were not cleared, so a total of 1 means that the second idle call added nothing. The
    // pending operations were used up by the first call, which is what prevents a repeat.
    EXPECT_EQ(trayNotifications().size(), 1u);

    fileEvents(kCloud, {{L"overwrite", L"/f/d.txt"}});
    // The first event after the idle state empties both lists before it is added itself. Otherwise
    // a.txt and c.txt would still be listed, and b.txt would remain among the deleted.
    EXPECT_EQ(changed(kCloud), std::list<std::wstring>{L"/f/d.txt"});
    EXPECT_TRUE(deleted(kCloud).empty());
    EXPECT_EQ(local(kCloud).size(), 1u);
    // Taken only after local() has returned, since that helper takes and releases the same lock
    // itself. The flag read below is guarded by this lock as well.
    NamedLockGuard guard(p->recentlyChangedFilesLock);
    EXPECT_FALSE(p->idleCompleteByCloud[kCloud]);
}

// Sixteen messages alternate between two clouds, eight each, and are delivered concurrently.
// Messages may interleave in any way, but no event may be lost and those of one message must keep
// their order.
TEST_F(FileEventTest, BurstsFromSeveralThreadsKeepEveryEventInItsOrder) {
    constexpr int kMessages = 16;
    constexpr int kEventsPerMessage = 50;
    std::vector<hub::MessageRecord> burst;
    for (int m = 0; m < kMessages; ++m) {
        std::vector<Event> events;
        for (int e = 0; e < kEventsPerMessage; ++e) {
            const std::wstring path =
                L"/f/" + std::to_wstring(m) + L"/" + std::to_wstring(e) + L".txt";
            // Of the indexes 0 to 49, ten are divisible by 5 and become deletions, which leaves 40
            // creations. The 25 even ones are local. The path encodes message and index, so the
            // order can be read back from the lists.
            events.push_back(
                {e % 5 == 0 ? L"delete" : L"create", path, L"", e % 2 == 0 ? L"local" : L"remote"});
        }
        burst.push_back(fileEventRecord(m % 2 == 0 ? kCloud : kOtherCloud, events));
    }
    for (const hub::Delivered& d : hub().deliverConcurrently(burst)) EXPECT_EQ(d.reply, L"Success");

    for (const std::wstring& cloudId : {kCloud, kOtherCloud}) {
        SCOPED_TRACE(std::string(cloudId.begin(), cloudId.end()));
        const std::list<std::wstring> changedPaths = changed(cloudId);
        const std::list<std::wstring> deletedPaths = deleted(cloudId);
        const std::list<LocalFileOperation> localOps = local(cloudId);
        constexpr int kPerCloud = kMessages / 2;
        // For each cloud this makes 8 * 40 = 320 changed paths, 8 * 10 = 80 deleted ones and 8 *
        // 25 = 200 local operations. The last number includes local deletions, such as index 0 or
        // 10.
        EXPECT_EQ(changedPaths.size(), std::size_t(kPerCloud * 40));
        EXPECT_EQ(deletedPaths.size(), std::size_t(kPerCloud * 10));
        EXPECT_EQ(localOps.size(), std::size_t(kPerCloud * 25));
        // Within one message the events keep the engine's order.
        std::map<std::wstring, int> lastIndex;
        for (const std::wstring& path : changedPaths) {
            // For "/f/3/17.txt" the part before the last slash, "/f/3", identifies the message,
            // and stoi reads 17 and stops at the dot.
            const auto slash = path.rfind(L'/');
            const std::wstring message = path.substr(0, slash);
            const int index = std::stoi(path.substr(slash + 1));
            // try_emplace stores the index only for a message not met before, otherwise it hands
            // back the last one seen. Gaps are expected, as deletions are in another list, but
            // each index must be greater than the one before, which also catches duplicates.
            auto [it, first] = lastIndex.try_emplace(message, index);
            if (!first) {
                EXPECT_GT(index, it->second);
                it->second = index;
            }
        }
    }
}

}  // namespace
