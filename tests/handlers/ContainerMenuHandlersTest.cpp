// The container's menu list and its clicks, the panel shown or hidden, and
// opening the active cloud's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "handlers/PanelTextsSupport.h"
#include "handlers/SyncJobTestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;
using paneltexts::kKeys;

struct Entry {
    std::wstring context;  // "-" for an entry without one
    std::wstring enabled;
    std::wstring displayText;
    std::wstring order;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << StringUtils::toUTF8String(e.context + L"|" + e.enabled + L"|" + e.displayText +
                                            L"|" + e.order);
}

std::wstring textOf(pugi::xml_node node, const char* name) {
    return StringUtils::fromUTF8String(node.child(name).text().get());
}

Entry entryOf(pugi::xml_node item) {
    return {item.child("context") ? textOf(item, "context") : L"-", textOf(item, "enabled"),
            textOf(item, "displayText"), textOf(item, "order")};
}

class ContainerMenuTest : public SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        paneltexts::useKeysAsTexts(p->syncState);
    }

    struct Picture {
        std::int32_t viewState = WV_STATE_SYNCED;
        std::wstring statusText = L"Up to date";
        std::wstring preference = L"on";
        std::int64_t totalSpace = 0;
        std::int64_t usedSpace = 0;
        bool toggleInFlight = false;
        std::list<std::wstring> changed;
        std::list<std::wstring> deleted;
    };
    void show(const std::wstring& cloudId, const Picture& picture) {
        p->tqePrivate.setActiveCloud(cloudId, cloudId == kPublic ? L"Tessaly" : L"Acme");
        PanelStateGuard lock(*p);
        CloudSyncRecord& record = p->syncState.record(cloudId);
        record.viewState = picture.viewState;
        record.statusText = picture.statusText;
        record.totalSpace = picture.totalSpace;
        record.usedSpace = picture.usedSpace;
        record.changedFiles = picture.changed;
        record.deletedFiles = picture.deleted;
        p->preferences.syncPreferences[cloudId].preference = picture.preference;
        if (picture.toggleInFlight) {
            p->syncToggleInFlight[cloudId] = true;
        } else {
            p->syncToggleInFlight.erase(cloudId);
        }
    }
    std::wstring menuText() { return hub().deliver(L"GetMenuList", L""); }
    std::vector<Entry> menu() {
        DocumentReader document(menuText());
        EXPECT_EQ(document.rootName(), L"menuItemList");
        std::vector<Entry> entries;
        for (pugi::xml_node item : document.elements("", "menuitem")) {
            entries.push_back(entryOf(item));
        }
        return entries;
    }
    std::size_t ingestEvents(const std::wstring& subtype) {
        std::size_t n = 0;
        for (const hub::SentMessage& s : hub().sentNamed(L"wexo.analytics.ingest.sendEvent")) {
            n += s.record.payload.find(L"name=\"event.subtype\">" + subtype + L"<") !=
                 std::wstring::npos;
        }
        return n;
    }
};

TEST_F(ContainerMenuTest, NoEntriesWhileTheCloudIsUndefinedMigratingOrDisabled) {
    for (std::int32_t state :
         {std::int32_t{WV_STATE_UNDEFINED}, std::int32_t{WV_STATE_MIGRATING | WV_STATE_SYNCED},
          std::int32_t{WV_STATE_DISABLED | WV_STATE_SYNC_OFF}}) {
        SCOPED_TRACE(state);
        Picture picture;
        picture.viewState = state;
        show(kPublic, picture);
        EXPECT_EQ(menuText(), L"");
    }
}

TEST_F(ContainerMenuTest, ASyncedOffCloudOffersOnlyTheDisabledSyncOffEntry) {
    Picture picture;
    picture.viewState = WV_STATE_SYNC_OFF;
    picture.changed = {L"/a.txt"};
    show(kPublic, picture);
    EXPECT_EQ(menu(),
              (std::vector<Entry>{{L"MenuSyncOff", L"false", kKeys + L"MenuSyncOff", L"10"}}));
}

TEST_F(ContainerMenuTest, APausedPublicCloudWithQuotaListsItsEntriesInOrder) {
    p->syncState.setText(SyncText::MenuQuotaInfo, L"@#<percentage>@#% of @#<totalSpace>@#");
    p->syncState.setText(SyncText::DecimalSeperator, L",");
    const std::int64_t total = 4LL << 30;
    Picture picture;
    picture.viewState = WV_STATE_SYNC_PAUSED;
    picture.statusText = L"Paused";
    picture.preference = L"paused";
    picture.totalSpace = total;
    picture.usedSpace = total / 8;
    picture.changed = {L"/Designs/a.txt"};
    show(kPublic, picture);
    std::wstring totalText;
    p->formatByteSize(totalText, static_cast<std::uint64_t>(total));
    EXPECT_EQ(
        menu(),
        (std::vector<Entry>{
            {L"MenuOpenTQFolder", L"true", kKeys + L"MenuOpenTQFolder", L"10"},
            {L"MenuRecentlyChangedFiles", L"true", kKeys + L"MenuRecentlyChangedFiles", L"20"},
            {L"ContextMenuResumeSync", L"true", kKeys + L"MenuResumeSync", L"25"},
            {L"-", L"false", L"12,5% of " + totalText, L"30"},
            {L"-", L"false", L"Paused", L"40"},
        }));
}

struct PauseEntryCase {
    const char* label;
    std::wstring cloudId;
    std::wstring preference;
    bool inFlight;
    std::vector<Entry> expected;
};

TEST_F(ContainerMenuTest, ThePauseEntryFollowsThePreferenceAndTheRequestInFlight) {
    const Entry folder{L"MenuOpenTQFolder", L"true", kKeys + L"MenuOpenTQFolder", L"10"};
    const Entry status{L"-", L"false", L"Syncing", L"40"};
    const std::vector<PauseEntryCase> cases = {
        {"syncing: pause offered",
         kAcme,
         L"on",
         false,
         {folder, {L"ContextMenuPauseSync", L"true", kKeys + L"MenuPauseSync", L"25"}, status}},
        {"a request in flight: shown disabled",
         kAcme,
         L"on",
         true,
         {folder, {L"ContextMenuPauseSync", L"false", kKeys + L"MenuPauseSync", L"25"}, status}},
        {"a private cloud has no quota line",
         kAcme,
         L"paused",
         false,
         {folder, {L"ContextMenuResumeSync", L"true", kKeys + L"MenuResumeSync", L"25"}, status}},
    };
    for (const PauseEntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        Picture picture;
        picture.viewState = WV_STATE_SYNCING;
        picture.statusText = L"Syncing";
        picture.preference = c.preference;
        picture.totalSpace = 1000;
        picture.usedSpace = 10;
        picture.toggleInFlight = c.inFlight;
        show(c.cloudId, picture);
        EXPECT_EQ(menu(), c.expected);
    }
}

TEST_F(ContainerMenuTest, TheRecentFilesListTenChangedThenTheDeletedOnes) {
    Picture picture;
    picture.statusText.clear();
    for (int i = 1; i <= 12; ++i) picture.changed.push_back(L"/c/changed" + std::to_wstring(i));
    for (int i = 1; i <= 3; ++i) picture.deleted.push_back(L"/d/deleted" + std::to_wstring(i));
    show(kPublic, picture);

    DocumentReader document(menuText());
    const auto items = document.elements("", "menuitem");
    // No status text: neither the pause entry nor the status line.
    ASSERT_EQ(items.size(), 2u);
    const pugi::xml_node recent = items[1];
    EXPECT_EQ(textOf(recent, "context"), L"MenuRecentlyChangedFiles");
    std::vector<std::wstring> names;
    for (pugi::xml_node file : recent.child("menuItemList").children("menuitem")) {
        const std::wstring name = textOf(file, "displayText");
        const bool deleted = name.starts_with(L"deleted");
        EXPECT_EQ(textOf(file, "enabled"), deleted ? L"false" : L"true");
        EXPECT_EQ(textOf(file, "order"), L"");
        EXPECT_EQ(StringUtils::fromUTF8String(
                      file.child("context").child("recentfile").child("filePath").text().get()),
                  (deleted ? L"/d/" : L"/c/") + name);
        names.push_back(name);
    }
    std::vector<std::wstring> expected;
    for (int i = 1; i <= 10; ++i) expected.push_back(L"changed" + std::to_wstring(i));
    for (int i = 1; i <= 3; ++i) expected.push_back(L"deleted" + std::to_wstring(i));
    EXPECT_EQ(names, expected);
}

// The menu reads the recent-file lists while file events add to them on
// other threads; ThreadSanitizer sees any read outside their locks.
TEST_F(ContainerMenuTest, TheMenuReadsTheRecentFilesUnderTheirLock) {
    Picture picture;
    show(kPublic, picture);
    std::thread writer([this] {
        for (int i = 0; i < 200; ++i) {
            NamedLockGuard filesGuard(p->recentlyChangedFilesLock);
            PanelStateGuard lock(*p);
            p->syncState.record(kPublic).changedFiles.push_back(L"/f" + std::to_wstring(i));
        }
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(menuText().empty());
    }
    writer.join();
    DocumentReader document(menuText());
    EXPECT_EQ(
        document.elements("", "menuitem")[1].child("menuItemList").select_nodes("menuitem").size(),
        10u);
}

struct ClickCase {
    const char* label;
    std::wstring payload;
    std::wstring subtype;
    std::vector<std::string> opened;  // below the public cloud's folder ("." itself)
    const wchar_t* request;           // the job request sent, if any
};

TEST_F(ContainerMenuTest, AMenuClickActsByItsContext) {
    fs::create_directories(fs::path(StringUtils::toUTF8String(folders[kPublic])) / "Designs");
    const std::vector<ClickCase> cases = {
        {"open the folder",
         L"<menu><context>MenuOpenTQFolder</context></menu>",
         L"tq-files",
         {"."},
         nullptr},
        {"pause",
         L"<menu><context>ContextMenuPauseSync</context></menu>",
         L"pause-file-sync",
         {},
         L"disable"},
        {"resume",
         L"<menu><context>ContextMenuResumeSync</context></menu>",
         L"resume-file-sync",
         {},
         L"enable"},
        {"a recent file opens its folder",
         L"<menu><context><recentfile><filePath>/Designs/a.txt</filePath></recentfile>"
         L"</context></menu>",
         L"tq-files",
         {"Designs"},
         nullptr},
        {"a recent file outside the folder opens the folder",
         L"<menu><context><recentfile><filePath>/../../etc</filePath></recentfile>"
         L"</context></menu>",
         L"tq-files",
         {"."},
         nullptr},
        {"not XML", L"<menu", L"tq-files", {"."}, nullptr},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            std::lock_guard lock(openedMutex);
            opened.clear();
        }
        setJob(kPublic, c.request && std::wstring(c.request) == L"enable" ? L"paused" : L"on");
        EXPECT_EQ(hub().deliver(L"ContainerMenuItemClicked", c.payload), L"Success");
        std::vector<std::wstring> expected;
        for (const std::string& below : c.opened) {
            const fs::path path = fs::path(StringUtils::toUTF8String(folders[kPublic])) / below;
            expected.push_back(StringUtils::fromUTF8String(
                below == "." ? StringUtils::toUTF8String(folders[kPublic]) : path.string()));
        }
        EXPECT_EQ(openedFolders(), expected);
        EXPECT_EQ(ingestEvents(c.subtype), 1u);
        const std::wstring event =
            hub().lastSent(L"wexo.analytics.ingest.sendEvent")->record.payload;
        for (const wchar_t* param :
             {L"name=\"event.workflow\">Settings<", L"name=\"event.subcategory\">Menu<",
              L"name=\"event.type\">click<"}) {
            EXPECT_NE(event.find(param), std::wstring::npos) << StringUtils::toUTF8String(param);
        }
        EXPECT_EQ(count(L"disable"), c.request && std::wstring(c.request) == L"disable" ? 1u : 0u);
        EXPECT_EQ(count(L"enable"), c.request && std::wstring(c.request) == L"enable" ? 1u : 0u);
    }
}

TEST_F(ContainerMenuTest, TheFolderCanBeOpenedOnlyWhenItExists) {
    EXPECT_EQ(hub().deliver(L"CanOpenTQFFolder", L""), L"true");
    fs::remove_all(fs::path(StringUtils::toUTF8String(folders[kPublic])));
    EXPECT_EQ(hub().deliver(L"CanOpenTQFFolder", L""), L"false");
    p->tqePrivate.setActiveCloud(L"7a000000-0000-0000-0000-00000000dead", L"Gone");
    EXPECT_EQ(hub().deliver(L"CanOpenTQFFolder", L""), L"false");
}

TEST_F(ContainerMenuTest, BothOpenFolderMessagesOpenTheActiveCloudsFolder) {
    for (const wchar_t* name : {L"OpenTQFFolder", L"OnOpenFolderButtonClick"}) {
        SCOPED_TRACE(testing::Message() << StringUtils::toUTF8String(name));
        {
            std::lock_guard lock(openedMutex);
            opened.clear();
        }
        EXPECT_EQ(hub().deliver(name, L""), L"Success");
        EXPECT_EQ(openedFolders(), std::vector<std::wstring>{folders[kPublic]});
    }
    EXPECT_EQ(hub().countSent(L"wexo.analytics.gqn.sendEvent"), 2u);
}

TEST_F(ContainerMenuTest, TheViewShownRefreshesAndIsPassedOn) {
    EXPECT_EQ(hub().deliver(L"ShowView", L"<view><isvisible>1</isvisible></view>"), L"Success");
    EXPECT_TRUE(p->isPanelVisible);
    EXPECT_TRUE(hub().hasLog(L"Inside UpdateViewState"));
    const auto forwarded = hub().lastSent(L"ShowView");
    ASSERT_TRUE(forwarded.has_value());
    EXPECT_EQ(forwarded->record.payload, L"<view><isvisible>1</isvisible></view>");
    EXPECT_TRUE(forwarded->record.isAsync);

    for (const wchar_t* visible : {L"0", L"true", L" 1"}) {
        SCOPED_TRACE(testing::Message() << StringUtils::toUTF8String(visible));
        hub().clearRecords();
        p->isPanelVisible = true;
        p->isPinErrorShown = true;
        hub().deliver(L"ShowView",
                      std::wstring(L"<view><isvisible>") + visible + L"</isvisible></view>");
        EXPECT_FALSE(p->isPanelVisible);
        EXPECT_FALSE(p->isPinErrorShown);
        const auto pin = hub().lastSent(L"SET_PIN_STATUS");
        ASSERT_TRUE(pin.has_value());
        EXPECT_EQ(DocumentReader(pin->record.payload).text("showError"), L"FALSE");
        EXPECT_FALSE(hub().hasLog(L"Inside UpdateViewState"));
        EXPECT_EQ(hub().countSent(L"ShowView"), 1u);
    }
}

}  // namespace
