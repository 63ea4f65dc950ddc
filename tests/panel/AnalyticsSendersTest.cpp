/*
 * Drives the panel's analytics senders against a recording hub and compares what reached the
 * Analytics_CoreExt applet with the documents that the event class builds itself. A full event
 * leaves as a pair of messages, the gqn form before the ingest form, while a bare parameter list
 * leaves as one ingest message. Most tests initialize the panel, take a mark, act, and then look
 * only at messages sent after the mark, so start-up traffic is not counted. The database test
 * prepares its file first and searches all messages, because the report it expects is sent during
 * initialization.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "applet/AnalyticsEventData.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"

namespace {

namespace fs = std::filesystem;

class AnalyticsSendersTest : public panel_test::PanelTest {
  protected:
    // The messages the panel sent to the analytics service after the mark.
    std::vector<hub::SentMessage> analyticsSentAfter(std::uint64_t mark) const {
        std::vector<hub::SentMessage> out;
        // Messages are copied in the order the hub recorded them, which is what lets the tests
        // read sent[0] and sent[1] as first and second. The comparison is strict, so a message
        // numbered exactly at the mark counts as earlier.
        for (const hub::SentMessage& sent : hub_->sent()) {
            if (sent.seq > mark && sent.record.targetId == L"Analytics_CoreExt")
                out.push_back(sent);
        }
        return out;
    }

    static AnalyticsEventData openFolderEvent() {
        AnalyticsEventData event;
        event.eventCode = L"WEXO_FILES_OPEN_FOLDER";
        event.userGuid = L"user-1";
        AnalyticsEventData::addParam(event.params, L"CloudId", L"c-1");
        return event;
    }
};

TEST_F(AnalyticsSendersTest, EventGoesOutInBothFormsSynchronouslyAndInOrder) {
    ASSERT_EQ(initialize(), 1);
    const AnalyticsEventData event = openFolderEvent();
    const auto mark = hub_->mark();
    // The service's answer does not matter.
    hub_->replyTo(L"Applet", L"Analytics_CoreExt", L"*", L"Failure");

    EXPECT_TRUE(processor().SendAnalyticsEvent(event));

    const auto sent = analyticsSentAfter(mark);
    // A fatal check, because the lines below index both elements and would read past the end of a
    // shorter list.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].record.messageName, L"wexo.analytics.gqn.sendEvent");
    EXPECT_EQ(sent[0].record.payload, event.toGQNEventXML());
    EXPECT_EQ(sent[1].record.messageName, L"wexo.analytics.ingest.sendEvent");
    EXPECT_EQ(sent[1].record.payload, event.toIngestEventXML());
    for (const hub::SentMessage& s : sent) {
        EXPECT_EQ(s.record.targetKind, L"Applet");
        EXPECT_EQ(s.record.targetVersion, L"1.0");
        EXPECT_EQ(s.record.isAsync, 0);
    }
}

TEST_F(AnalyticsSendersTest, AsynchronousPairUsesTheSameDocuments) {
    ASSERT_EQ(initialize(), 1);
    const AnalyticsEventData event = openFolderEvent();
    const auto mark = hub_->mark();

    processor().sendAnalyticsEventForms(event, true);

    const auto sent = analyticsSentAfter(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].record.payload, event.toGQNEventXML());
    EXPECT_EQ(sent[1].record.payload, event.toIngestEventXML());
    EXPECT_EQ(sent[0].record.isAsync, 1);
    EXPECT_EQ(sent[1].record.isAsync, 1);
}

TEST_F(AnalyticsSendersTest, IngestParameterListGoesOutOnceWithoutPrefixes) {
    ASSERT_EQ(initialize(), 1);
    const AnalyticsParamList params = {{L"menu", L"open"}, {L"panel", L"files"}};
    const auto mark = hub_->mark();

    EXPECT_TRUE(processor().SendIngestAnalyticsEvent(params));

    const auto sent = analyticsSentAfter(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record.messageName, L"wexo.analytics.ingest.sendEvent");
    // The expected text comes from the same static function the sender is meant to use, so this
    // pins which document is sent and not how its XML looks.
    EXPECT_EQ(sent[0].record.payload, AnalyticsEventData::toIngestParamsXML(params));
    EXPECT_EQ(sent[0].record.isAsync, 0);
}

// The database manager reports a rebuilt database through the panel's sender.
TEST_F(AnalyticsSendersTest, DatabaseRebuildAtStartReachesTheAnalyticsService) {
    // Building a path from a null pointer is undefined, so the test stops here if the variable is
    // not set.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const fs::path db = fs::path(data) / "Orvane" / "QUIB" / "filesync.db";
    fs::create_directories(db.parent_path());
    {
        // The inner scope closes the stream, so all bytes are on disk before initialize() runs.
        // The fixed seed gives the same 8192 bytes on every run.
        std::ofstream out(db, std::ios::binary);
        std::mt19937 random(7);
        for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(random()));
    }

    ASSERT_EQ(initialize(), 1);

    auto event = hub_->findSent(L"wexo.analytics.gqn.sendEvent");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->record.targetId, L"Analytics_CoreExt");
    EXPECT_NE(event->record.payload.find(L"WEXO_FILES_SYNC_ERROR"), std::wstring::npos);
    EXPECT_TRUE(hub_->findSent(L"wexo.analytics.ingest.sendEvent").has_value());
}

// The private-cloud manager reports a masked panel through the same sender.
TEST_F(AnalyticsSendersTest, MaskedPanelReachesTheAnalyticsService) {
    ASSERT_EQ(initialize(), 1);
    const auto mark = hub_->mark();

    processor().tqePrivate.refreshCloudState(false, false);

    const auto sent = analyticsSentAfter(mark);
    // One report makes two messages, the gqn form and the ingest form; only the first is searched
    // for the event code.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].record.payload.find(L"WEXO_PANEL_MASKED"), std::wstring::npos);
}

}  // namespace
