#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "applet/ContainerClient.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

using panel_test::HandlerMap;
using panel_test::kPanelMessageTable;
using panel_test::registeredMessages;

// Adds nothing to PanelTest except a suite name of its own, so the tests here are reported and
// filtered together.
class PanelInitializationTest : public panel_test::PanelTest {};

// The logs are looked up by text and held as optionals. Each is asserted before it is
// dereferenced, so a missing line ends the test instead of reading an empty value.
TEST_F(PanelInitializationTest, InitializeLogsItsStepsAndFillsTheDeploymentStates) {
    ASSERT_EQ(initialize(), 1);
    auto first = hub_->findLog(L"Files panel initialize");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->level, 30);
    EXPECT_EQ(first->component, L"VantorBLMessageProcessor");
    auto masked = hub_->findLog(L"Inside checkIsQuillbayMaskedFromServiceConfig");
    ASSERT_TRUE(masked.has_value());
    EXPECT_EQ(masked->level, 30);
    auto localization = hub_->findLog(L"initLocalization");
    ASSERT_TRUE(localization.has_value());
    EXPECT_EQ(localization->level, 10);
    EXPECT_EQ(localization->component, L"QuillbayBLLocalizationMessageProcessor");

    // The whole map is compared, so an extra state fails as well as a changed number. The two
    // families are not numbered alike: Install-Progress (2) comes before Install-Error (3), but
    // Update-Error (5) comes before Update-Progress (6).
    const std::map<std::wstring, std::int32_t> states = {
        {L"Waiting", 0},        {L"Install-Start", 1}, {L"Install-Progress", 2},
        {L"Install-Error", 3},  {L"Update-Start", 4},  {L"Update-Error", 5},
        {L"Update-Progress", 6}};
    EXPECT_EQ(processor().deploymentStateValues, states);
    EXPECT_EQ(processor().appletDIR, appletDir());
}

// The registration is one asynchronous message whose XML payload lists the wanted names. The test
// parses that payload rather than comparing text, so indentation between the elements is free to
// change.
TEST_F(PanelInitializationTest, CommandCentreRegistrationAsksForThirtyMessages) {
    ASSERT_EQ(initialize(), 1);
    const auto sent = hub_->sentNamed(L"WEXO.CmdCntr.registerMsg");
    ASSERT_EQ(sent.size(), 1u);
    // A reference into the sent vector, which therefore has to stay alive to the end of the test.
    // The size check above also makes index 0 valid.
    const hub::MessageRecord& record = sent[0].record;
    EXPECT_EQ(record.targetKind, L"CmdCtr");
    EXPECT_EQ(record.targetId, L"");
    EXPECT_EQ(record.targetVersion, L"");
    EXPECT_EQ(record.targetInstanceId, L"");
    EXPECT_EQ(record.senderId, L"Quillbay_BL");
    EXPECT_EQ(record.isAsync, 1);

    // Order counts here, because the names are compared as vectors at the end. 29 of the 30 also
    // stand in kPanelMessageTable; sync.out.notify.job.fileprogress does not and is registered
    // without a handler.
    const std::vector<std::wstring> expected = {
        L"sync.out.response.job.getquota",       L"sync.out.response.job.geturl",
        L"sync.out.response.job.getstatus",      L"sync.out.response.preferences.get",
        L"sync.out.response.preferences.update", L"sync.out.response.job.enable",
        L"sync.out.response.job.disable",        L"wexo.files.getFilesSyncStatusRequest",
        L"wexo.files.getCloudsListRequest",      L"wexo.files.setFilesSyncStatusRequest",
        L"sync.out.response.job.create",         L"wexo.app.GetActiveCloudRequest",
        L"wexo.app.ChangeActiveCloudRequest",    L"sync.out.notify.job.status",
        L"sync.out.notify.job.progress",         L"sync.out.notify.job.fileevent",
        L"sync.out.notify.job.fileprogress",     L"sync.out.notify.job.quota",
        L"sync.out.response.job.getpath",        L"sync.out.response.observer.create",
        L"sync.out.notify.job.menuselected",     L"sync.out.response.auth.grant",
        L"sync.out.response.auth.update",        L"sync.out.response.auth.invalidate",
        L"sync.out.broadcast.auth.failed",       L"sync.out.response.job.restart",
        L"sync.out.response.job.destroy",        L"fsui.out.response.favorite.destroy",
        L"fsui.out.response.favorite.create",    L"sync.out.response.app.ping",
    };
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(record.payload));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(root.name(), L"msgTypes");
    // Filled in by getChildNodes. It counts child nodes of every kind, so with whitespace between
    // the elements it is larger than the number of names.
    long count = 0;
    XmlNodeList children = parser.getChildNodes(root, count);
    std::vector<std::wstring> names;
    for (long i = 0; i < count; ++i) {
        XmlElement child = parser.getNodeAtIndexFromNodeList(children, i);
        if (!child) continue;  // the whitespace between the elements
        EXPECT_EQ(child.name(), L"msgType");
        // Comparing the complete map proves that the attribute is there with this value and that
        // the element carries no other.
        const std::map<std::wstring, std::wstring> attributes = {
            {L"sendMessageViaMainThread", L"false"}};
        EXPECT_EQ(parser.getAttrsMapOfNode(child), attributes);
        names.push_back(XMLParser::textOf(child.raw()));
    }
    EXPECT_EQ(names, expected);
}

// Fixes the order of the hub conversation: registration, then texts, then the masked query. The
// container, tray and command centre clients must exist once it is over.
TEST_F(PanelInitializationTest, StartUpTalksToTheHubInItsOrder) {
    ASSERT_EQ(initialize(), 1);
    std::vector<std::wstring> order;
    for (const hub::SentMessage& sent : hub_->sent()) {
        // Runs of the same name collapse into one entry, so the number of LocalizeData requests is
        // left open. A, B, B, C becomes A, B, C, while A, B, C, B keeps four entries and would
        // fail.
        if (order.empty() || order.back() != sent.record.messageName) {
            order.push_back(sent.record.messageName);
        }
    }
    const std::vector<std::wstring> expected = {L"WEXO.CmdCntr.registerMsg", L"LocalizeData",
                                                L"IsPanelMasked"};
    EXPECT_EQ(order, expected);
    ASSERT_NE(processor().blContainerClient, nullptr);
    EXPECT_EQ(processor().blContainerClient->info().targetId, L"K4Container_BL");
    ASSERT_NE(processor().nativeContainerClient, nullptr);
    EXPECT_EQ(processor().nativeContainerClient->info().targetId, L"K4Container_UINative");
    EXPECT_EQ(processor().nativeContainerClient->info().id, L"Quillbay_BL");
    EXPECT_EQ(processor().nativeContainerClient->info().targetVersion, L"1.0");
    EXPECT_NE(processor().trayClient, nullptr);
    EXPECT_NE(processor().cmdCtrClient, nullptr);
}

// Checks the database from two sides, the manager's own flag and the file on disk, and then that
// the error line of the failing case is absent.
TEST_F(PanelInitializationTest, StartUpOpensThePanelDatabase) {
    ASSERT_EQ(initialize(), 1);
    ASSERT_NE(processor().dataManager, nullptr);
    EXPECT_TRUE(processor().dataManager->isDatabaseOpen());
    EXPECT_TRUE(std::filesystem::is_regular_file(processor().dataManager->getDatabasePath()));
    EXPECT_FALSE(hasLog(L"There is some error in initialising the database"));
}

// A database failure is logged but does not change the result of initialize(), so callers cannot
// tell it from the return value.
TEST_F(PanelInitializationTest, DatabaseThatCannotBeOpenedStillGivesOne) {
    // A plain file where the data folder belongs: the folder cannot be made.
    const std::filesystem::path database = FileSyncDataManager().getDatabasePath();
    // Stops one level above the data folder, so that the next line can put a file under the
    // folder's own name.
    std::filesystem::create_directories(database.parent_path().parent_path());
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // start-up tries to use the path.
    std::ofstream(database.parent_path()) << "not a folder";

    ASSERT_EQ(initialize(), 1);
    auto line = findLog(L"There is some error in initialising the database");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->level, 50);
    EXPECT_EQ(line->component, L"VantorBLMessageProcessor");
    // The manager stays, and the steps after it still run.
    ASSERT_NE(processor().dataManager, nullptr);
    EXPECT_FALSE(processor().dataManager->isDatabaseOpen());
    EXPECT_TRUE(findSent(L"IsPanelMasked").has_value());
    EXPECT_EQ(processor().deploymentStateValues.size(), 7u);
}

// The comparison is exact: no case folding, no trimming and no numeric form. An empty answer
// counts as not masked.
TEST_F(PanelInitializationTest, OnlyTheExactAnswerTrueMasksThePanel) {
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"true", true}, {L"TRUE", false},  {L"1", false},
        {L"", false},    {L"false", false}, {L"true ", false},
    };
    for (const auto& [answer, masked] : cases) {
        SCOPED_TRACE(std::string(answer.begin(), answer.end()));
        // Has to come before replyTo, since it replaces the hub and would drop the script. It also
        // gives the processor a fresh masked flag, so a true from the first case cannot leak into
        // the next.
        restart();
        // Scripted before initialize(), because the query goes out during start-up and its reply
        // is read there.
        hub_->replyTo(L"Applet", L"K4Container_BL", L"IsPanelMasked", answer);
        ASSERT_EQ(initialize(), 1);
        EXPECT_EQ(processor().isQuillbayMaskedViaServiceConfig.load(), masked);
        auto query = hub_->findSent(L"IsPanelMasked");
        ASSERT_TRUE(query.has_value());
        EXPECT_EQ(query->record.targetKind, L"Applet");
        EXPECT_EQ(query->record.targetId, L"K4Container_BL");
        EXPECT_EQ(query->record.targetVersion, L"1.0");  // the module's own version
        EXPECT_EQ(query->record.payload, L"Quillbay_UI");
        EXPECT_EQ(query->record.isAsync, 0);
    }
}

TEST_F(PanelInitializationTest, EveryNameOfTheTableIsRoutedToItsOwnHandler) {
    ASSERT_EQ(initialize(), 1);
    std::map<std::wstring, HandlerMap> table;
    for (const auto& entry : kPanelMessageTable) table[entry.name] = entry.map;
    // The map merges equal names, so a name listed twice in the table would bring the size below
    // 81.
    ASSERT_EQ(table.size(), 81u);
    // Every name is registered, in its own map, and nothing else is.
    EXPECT_EQ(registeredMessages(), table);

    // Names served by one handler; every other name has a handler of its own.
    const std::vector<std::vector<std::wstring>> shared = {
        {L"sync.out.response.auth.grant", L"sync.out.response.auth.update"},
        {L"sync.out.response.auth.invalidate", L"sync.out.broadcast.auth.failed"},
        {L"FilesGlobalErrorNotificationclicked", L"TQEPrivateTrayNotificationClicked"},
        {L"MoveSyncFolderClickedCancel", L"NetworkDriveErrorDialogClickedCancel"},
        {L"sync.out.response.job.getquota", L"sync.out.notify.job.quota"},
        {L"sync.out.response.job.enable", L"sync.out.response.job.disable"},
    };
    // Maps a shared name to the index of its list: both auth.grant and auth.update get 0,
    // auth.invalidate gets 1. Names with a handler of their own are left out.
    std::map<std::wstring, std::size_t> group;
    for (std::size_t g = 0; g < shared.size(); ++g) {
        for (const std::wstring& name : shared[g]) group[name] = g;
    }
    HandlerTables& tables = handlerTables();
    // Taken after registeredMessages() has returned, because that function locks the same mutex
    // and a thread must not lock a shared_mutex it already holds.
    std::shared_lock lock(tables.mutex);
    // Copied into a vector so that pairs can be visited by index.
    const std::vector<std::pair<std::wstring, PayloadHandler>> payload(
        tables.payloadHandlers.begin(), tables.payloadHandlers.end());
    const std::vector<std::pair<std::wstring, RequestHandler>> request(
        tables.requestHandlers.begin(), tables.requestHandlers.end());
    // Both names must be found. Without the end checks, two ungrouped names would need their end
    // iterators dereferenced.
    auto sameGroup = [&](const std::wstring& a, const std::wstring& b) {
        const auto ga = group.find(a);
        const auto gb = group.find(b);
        return ga != group.end() && gb != group.end() && ga->second == gb->second;
    };
    // Visits each pair once and checks both directions: names of one group must share a handler,
    // and other names must not. For auth.grant and auth.update both sides are true; for auth.grant
    // and auth.invalidate both are false.
    auto checkDistinct = [&](const auto& handlers) {
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            EXPECT_NE(handlers[i].second, nullptr) << StringUtils::toUTF8String(handlers[i].first);
            for (std::size_t k = i + 1; k < handlers.size(); ++k) {
                EXPECT_EQ(handlers[i].second == handlers[k].second,
                          sameGroup(handlers[i].first, handlers[k].first))
                    << StringUtils::toUTF8String(handlers[i].first) << " and "
                    << StringUtils::toUTF8String(handlers[k].first);
            }
        }
    };
    // The maps hold different handler types, so each is checked by itself. The shared groups
    // consist of payload names, which means that no two request names may have the same handler.
    checkDistinct(payload);
    checkDistinct(request);
}

TEST_F(PanelInitializationTest, NameWithoutHandlerAnswersEmptyWithTheWarning) {
    ASSERT_EQ(initialize(), 1);
    // Registered with the command centre, but nothing handles it.
    auto message = hub::incomingMessage(L"sync.out.notify.job.fileprogress", L"<message/>");
    // The sender has to be BRDL here. With another one the message would be refused with "Failure"
    // before the handler lookup that this test is after.
    message.senderId = L"BRDL";
    const hub::Delivered delivered = hub_->deliver(message);
    EXPECT_EQ(delivered.reply, L"");
    auto warning = hub_->findLog(L"WARN: sync.out.notify.job.fileprogress message is not defined");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->level, 20);
}

// The check goes by name prefix and exact sender: sync.out. and fsui.out. names are accepted from
// BRDL, and neither an empty sender nor "brdl" in lower case passes.
TEST_F(PanelInitializationTest, SyncEngineMessagesFromAnyoneElseAreRefused) {
    ASSERT_EQ(initialize(), 1);
    struct Case {
        const wchar_t* name;
        const wchar_t* sender;
        bool refused;
    };
    const std::vector<Case> cases = {
        {L"sync.out.response.job.geturl", L"K4Container_BL", true},
        {L"sync.out.notify.job.status", L"", true},
        {L"fsui.out.response.favorite.create", L"Quillbay_UI", true},
        {L"sync.out.response.job.geturl", L"brdl", true},
        {L"sync.out.response.job.geturl", L"BRDL", false},
        {L"fsui.out.response.favorite.create", L"BRDL", false},
        // Not the sync engine's: the sender does not matter.
        {L"ShowView", L"K4Container_BL", false},
        {L"sync.in.request.job.create", L"K4Container_BL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.name) + L" from " + c.sender);
        // Initialization runs once for the whole loop, so the records of start-up and of earlier
        // cases must go before refusals and sent messages are counted.
        hub_->clearRecords();
        auto message = hub::incomingMessage(c.name, L"<message/>");
        message.senderId = c.sender;
        const hub::Delivered delivered = hub_->deliver(message);
        const auto refusals = hub_->logsContaining(L"refused: only the sync engine sends it");
        if (c.refused) {
            EXPECT_EQ(delivered.reply, L"Failure");
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals[0].level, 20);
            EXPECT_EQ(refusals[0].component, L"QuillbayBLMessageProcessor");
            // The handler table is not even consulted.
            EXPECT_FALSE(hub_->hasLog(L"message is not defined"));
            // Nothing goes out in answer.
            EXPECT_TRUE(hub_->sent().empty());
        } else {
            // The reply is not checked, since it depends on the handler.
            // sync.in.request.job.create has none in the table, yet not being handled is still
            // different from being refused.
            EXPECT_TRUE(refusals.empty());
        }
    }
}

}  // namespace
