// Another panel of the hub talks to the Files panel through the exports while
// the sync engine answers on threads of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "applet/DocumentReader.h"
#include "handlers/SyncJobTestSupport.h"
#include "host/OtherPanel.h"
#include "host/SyncEngineJobs.h"

namespace {

using namespace jobtest;

constexpr const wchar_t* kSetResponse = L"orvproduct.files.setFilesSyncStatusResponse";

class OtherPanelTest : public SyncJobTest {
  protected:
    // The base set-up runs first, since both panels and the scripted job answers are built on
    // hub().
    void SetUp() override {
        SyncJobTest::SetUp();
        apps = std::make_unique<hub::OtherPanel>(hub(), L"Velmorra_BL");
        assets = std::make_unique<hub::OtherPanel>(hub(), L"Dunmere_BL");
        hub::scriptJobAnswers(hub(), hub::LaterMessage::When::kRealDelay, 5);
    }

    // Asks for the state of one cloud and returns it as text. The request id is compared because
    // lastAnswer() could otherwise hand back the answer to an earlier question. "(none)" equals
    // neither on nor off, so a missing answer fails the caller's check.
    std::wstring syncOf(hub::OtherPanel& panel, const std::wstring& requestId) {
        panel.ask(panel.syncStatusRequest(requestId, kAcme));
        const auto got = panel.lastAnswer(L"orvproduct.files.getFilesSyncStatusResponse");
        if (!got) return L"(none)";
        const DocumentReader d(got->record.payload);
        EXPECT_EQ(d.text("request-id"), requestId);
        return d.text("sync");
    }

    std::unique_ptr<hub::OtherPanel> apps;
    std::unique_ptr<hub::OtherPanel> assets;
};

TEST_F(OtherPanelTest, APanelReadsTheCloudsAndTurnsACloudsSyncOnAndOff) {
    // The clouds and the active one.
    apps->ask(apps->cloudsListRequest(L"list-1"));
    const auto list = apps->lastAnswer(L"orvproduct.files.getCloudsListResponse");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(DocumentReader(list->record.payload).elements("clouds", "cloud").size(), 2u);
    apps->ask(apps->activeCloudRequest(L"active-1"));
    ASSERT_TRUE(apps->lastAnswer(L"any.app.GetActiveCloudResponse").has_value());
    apps->ask(apps->changeActiveCloudRequest());
    EXPECT_TRUE(findSent(L"ShowContainerWindow").has_value());

    // On: the job is created and enabled by the engine, then the answer comes.
    EXPECT_EQ(syncOf(*apps, L"get-1"), L"off");
    // Success here says that the request was taken. Whether sync was turned on is told by the
    // response message read below.
    EXPECT_EQ(apps->ask(apps->setSyncStatusRequest(L"on-1", L"on", kAcme)).reply, L"Success");
    hub().waitIdle();
    auto answered = apps->answers(kSetResponse);
    ASSERT_EQ(answered.size(), 1u);
    DocumentReader on(answered[0].record.payload);
    EXPECT_EQ(on.text("request-id"), L"on-1");
    EXPECT_EQ(on.text("status"), L"success");
    EXPECT_EQ(on.text("sync"), L"on");
    EXPECT_EQ(on.text("cloud-id"), kAcme);
    EXPECT_EQ(count(L"create"), 1u);
    EXPECT_EQ(count(L"enable"), 1u);
    // The other panel asks, which shows that the new state is not kept per asking panel.
    EXPECT_EQ(syncOf(*assets, L"get-2"), L"on");

    // Off: answered once the engine destroyed the job.
    apps->ask(apps->setSyncStatusRequest(L"off-1", L"off", kAcme));
    hub().waitIdle();
    answered = apps->answers(kSetResponse);
    // Answers add up over the test: index 0 is still the one for on-1, and index 1 belongs to
    // off-1.
    ASSERT_EQ(answered.size(), 2u);
    DocumentReader off(answered[1].record.payload);
    EXPECT_EQ(off.text("request-id"), L"off-1");
    EXPECT_EQ(off.text("status"), L"success");
    EXPECT_EQ(off.text("sync"), L"off");
    // Turning sync off destroys the job without disabling it first.
    EXPECT_EQ(count(L"disable"), 0u);
    EXPECT_EQ(syncOf(*assets, L"get-3"), L"off");
    EXPECT_GE(hub().countSent(L"orvproduct.files.updateCloudsList"), 2u);
}

TEST_F(OtherPanelTest, TwoPanelsAskingAtOnceGetOneJobAndBothAnswers) {
    // Job and preference both start as paused, so turning sync on has a job to enable.
    setJob(kAcme, L"paused");
    setPreference(kAcme, L"paused");
    const std::vector<hub::Delivered> delivered =
        hub().deliverConcurrently({apps->setSyncStatusRequest(L"apps-on", L"on", kAcme),
                                   assets->setSyncStatusRequest(L"assets-on", L"on", kAcme)});
    for (const hub::Delivered& d : delivered) EXPECT_EQ(d.reply, L"Success");
    hub().waitIdle();
    // Which request comes first is not fixed, so the checks do not depend on it: one enable in
    // total, and one successful answer for each panel.
    EXPECT_EQ(count(L"enable"), 1u);
    for (hub::OtherPanel* panel : {apps.get(), assets.get()}) {
        const auto answered = panel->answers(kSetResponse);
        ASSERT_EQ(answered.size(), 1u);
        const DocumentReader r(answered[0].record.payload);
        EXPECT_EQ(r.text("status"), L"success");
        EXPECT_EQ(r.text("sync"), L"on");
    }
}

}  // namespace
