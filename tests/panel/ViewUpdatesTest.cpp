/*
 * Writes figures, texts and a view state straight into a cloud's record, calls UpdateView or
 * UpdateQuotaString, and reads the messages that come out. UpdateView builds the UPDATE_VIEW
 * document from the record and sends it when something it shows differs from what was last
 * recorded as sent. UpdateQuotaString fills the record's quota texts and can raise the warning
 * that storage is almost full. Both remember earlier calls, so the steps of a table depend on the
 * ones before them and can't be reordered freely.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

#include "MainRoadFixture.h"

namespace {

using namespace mainroad_test;

class ViewUpdatesTest : public MainRoadTest {
  protected:
    // Sets the three values in one edit and sends nothing; the test calls the processor
    // afterwards. The default view is one that shows figures, so a change of space alone is enough
    // to make a new view go out.
    void setSpace(std::int64_t used, std::int64_t total, std::int32_t view = WV_STATE_SYNCED,
                  const std::wstring& cloudId = kPublicCloud) {
        editRecord(cloudId, [&](CloudSyncRecord& r) {
            r.usedSpace = used;
            r.totalSpace = total;
            r.viewState = view;
        });
    }
    std::wstring lastView() const {
        auto sent = hub_->lastSent(L"UPDATE_VIEW");
        return sent ? sent->record.payload : L"<none>";
    }
};

// Each step is compared with the view recorded last. Used space going from 0 to 10 while off sends
// nothing, because that view shows no figures; going from 10 to 20 while synced does.
TEST_F(ViewUpdatesTest, SendsOnlyWhenSomethingShownChanged) {
    struct Step {
        const char* label;
        std::int32_t view;
        std::int64_t used;
        bool sent;
    };
    const std::vector<Step> steps = {
        {"first view of a cloud", WV_STATE_SYNC_OFF, 0, true},
        {"same state without data", WV_STATE_SYNC_OFF, 0, false},
        {"same state without data, other space", WV_STATE_SYNC_OFF, 10, false},
        {"new state", WV_STATE_SYNCED, 10, true},
        {"same data state, same space", WV_STATE_SYNCED, 10, false},
        {"same data state, new space", WV_STATE_SYNCED, 20, true},
        {"back to off", WV_STATE_SYNC_OFF, 20, true},
    };
    for (const Step& s : steps) {
        setSpace(s.used, 100, s.view);
        const std::size_t before = countSent(L"UPDATE_VIEW");
        // An empty id means the active cloud, here the public one that setSpace() wrote to.
        processor().UpdateView(L"");
        EXPECT_EQ(countSent(L"UPDATE_VIEW") - before, s.sent ? 1u : 0u) << s.label;
    }
    auto sent = hub_->lastSent(L"UPDATE_VIEW");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->record.targetId, L"Quillbay_UI");
    EXPECT_EQ(sent->record.targetVersion, L"1.0");
    EXPECT_EQ(sent->record.isAsync, 1);
    // The record holds 20 of 100 used by now, yet the off view carries its state and no figures at
    // all.
    EXPECT_EQ(sent->record.payload,
              L"<data><viewUpdate><currentViewState>WV_STATE_SYNC_OFF</currentViewState>"
              L"</viewUpdate></data>");
}

// Refusals are tried one at a time: sign-in is restored before the UI flag is cleared, so the
// second log line can only come from the UI check.
TEST_F(ViewUpdatesTest, NothingIsSentBeforeSignInOrBeforeTheUIStarted) {
    setSpace(0, 0, WV_STATE_SYNC_OFF);
    processor().isSignedIn = false;
    processor().UpdateView(L"");
    EXPECT_TRUE(hasLog(L"Inside UpdateView: User is not yet signed in to show any view"));
    processor().isSignedIn = true;
    processor().isUIInitialized = false;
    processor().UpdateView(L"");
    EXPECT_TRUE(hasLog(L"Inside UpdateView: UI is not initialized"));
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);
    // Neither was recorded as sent.
    processor().isUIInitialized = true;
    processor().UpdateView(L"");
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 1u);
}

// Unlike the refusals in the test above, this view counts as sent. The second call, made after the
// update flag is cleared, therefore finds no change, and the UI gets no undefined view late.
TEST_F(ViewUpdatesTest, UndefinedViewDuringSelfUpdateIsRecordedButNotSent) {
    setSpace(0, 0, WV_STATE_UNDEFINED);
    processor().isSelfUpdatePending = true;
    processor().UpdateView(L"");
    processor().isSelfUpdatePending = false;
    processor().UpdateView(L"");
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);
    EXPECT_TRUE(hasLog(L"Inside UpdateView: no change in Last Display State"));
}

// Without an active cloud the reason logged depends on the view: one without figures reports the
// missing cloud, one with figures reports that it waits for the quota.
TEST_F(ViewUpdatesTest, ViewsWaitForAnActiveCloud) {
    // A private cloud that is not in the cloud list: no active cloud.
    processor().tqePrivate.setActiveCloud(L"", L"");
    setSpace(0, 0, WV_STATE_NOT_SYNCED, kPrivateCloud);
    processor().UpdateView(kPrivateCloud);
    EXPECT_TRUE(hasLog(L"Inside UpdateView: No Active Cloud Available"));
    setSpace(5, 10, WV_STATE_SYNCED, kPrivateCloud);
    processor().UpdateView(kPrivateCloud);
    EXPECT_TRUE(hasLog(L"Inside UpdateView: Waiting for Quota response from BRDL"));
    EXPECT_TRUE(hasLog(L"displayData.usedSpace  = 5 and  displayData.totalSpace = 10"));
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);
}

// The percentage is 1536 / 4096 = 37.5, written with a point for the program, while the texts for
// the user keep their comma. The space texts are not in the record; they are made from the byte
// counts, 1536 / 1024 giving 1,5 KB.
TEST_F(ViewUpdatesTest, DataViewCarriesTheCloudsFigures) {
    setSpace(1536, 4096, WV_STATE_SYNCED);
    editRecord(kPublicCloud, [](CloudSyncRecord& r) {
        r.statusText = L"Up to date";
        r.quotaText = L"1,5 KB of 4 KB";
        r.percentageText = L"37,5% used";
    });
    processor().UpdateView(kPublicCloud);
    const std::wstring view = lastView();
    EXPECT_EQ(view,
              L"<data><viewUpdate>"
              L"<percentage>37.5</percentage>"
              L"<percentageText>37,5% used</percentageText>"
              L"<quotaText>1,5 KB of 4 KB</quotaText>"
              L"<usedSpaceText>1,5 KB</usedSpaceText>"
              L"<usedSpaceInBytes>1536</usedSpaceInBytes>"
              L"<totalSpaceInBytes>4096</totalSpaceInBytes>"
              L"<statusText>Up to date</statusText>"
              L"<totalSpaceText>4 KB</totalSpaceText>"
              L"<currentViewState>WV_STATE_SYNCED</currentViewState>"
              L"</viewUpdate></data>");
}

// A process locale that writes numbers the German way.
struct CommaNumbers : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // Groups of three digits: a stream using this locale would write 1234567 as 1.234.567, which
    // the UI could not read back as a number.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(ViewUpdatesTest, NumbersIgnoreTheProcessLocale) {
    // The locale object takes over the facet and deletes it when the last copy is gone, so there
    // is no delete here. The previous global locale is kept because the change affects the whole
    // process.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    setSpace(1234567, 9876536, WV_STATE_SYNCING);
    processor().UpdateView(kPublicCloud);
    // Restored before the checks, so that neither they nor later tests run with German numbers.
    std::locale::global(previous);
    const std::wstring view = lastView();
    // The total is exactly eight times the used space, so the expected percentage is 12.5 without
    // any rounding.
    EXPECT_EQ(xpath(view, L"//percentage"), L"12.5");
    EXPECT_EQ(xpath(view, L"//usedSpaceInBytes"), L"1234567");
    EXPECT_EQ(xpath(view, L"//totalSpaceInBytes"), L"9876536");
}

// A text is escaped once for the UI and once more as part of the document, so a single parse takes
// off just the outer layer.
TEST_F(ViewUpdatesTest, TextsReachTheUIStillEscaped) {
    setSpace(1, 3, WV_STATE_SYNCING);
    editRecord(kPublicCloud, [](CloudSyncRecord& r) { r.statusText = L"Tom & Jerry's <files>"; });
    processor().UpdateView(kPublicCloud);
    const std::wstring view = lastView();
    // After the UI parses the document, the entities are still there.
    EXPECT_EQ(xpath(view, L"//statusText"), L"Tom &amp; Jerry&apos;s &lt;files&gt;");
    // 1 of 3 has no exact decimal form; the value is cut to six significant digits.
    EXPECT_EQ(xpath(view, L"//percentage"), L"33.3333");
    EXPECT_EQ(QuillbayBLMessageProcessor::EscapeXmlAttribute(L"\"a\""), L"&quot;a&quot;");
    EXPECT_EQ(QuillbayBLMessageProcessor::EscapeXmlAttribute(L""), L"");
}

// Paused and error views correct a status line left over from syncing. An error view keeps "Out of
// storage", since that says more than the general error text, and migrating and resuming keep
// their own lines.
TEST_F(ViewUpdatesTest, StatusLineFollowsTheViewState) {
    struct Case {
        std::int32_t view;
        const wchar_t* statusBefore;
        const wchar_t* statusSent;
        const wchar_t* currentViewState;
        const wchar_t* errorType;
    };
    const std::vector<Case> cases = {
        {WV_STATE_SYNC_PAUSED, L"Syncing", L"Paused", L"WV_STATE_SYNC_PAUSED", L"<missing>"},
        {WV_STATE_SYNC_ERROR, L"Syncing", L"Sync error", L"WV_STATE_SYNC_ERROR",
         L"BrindleStateAuthError"},
        {WV_STATE_SYNC_ERROR, L"Out of storage", L"Out of storage", L"WV_STATE_SYNC_ERROR",
         L"BrindleStateAuthError"},
        {WV_STATE_MIGRATING, L"Migrating", L"Migrating", L"WV_STATE_MIGRATING", L"<missing>"},
        {WV_STATE_RESUMING, L"Resuming", L"Resuming", L"WV_STATE_RESUMING", L"<missing>"},
    };
    for (const Case& c : cases) {
        editRecord(kPublicCloud, [&](CloudSyncRecord& r) {
            r.viewState = c.view;
            // The engine state is an error in all rows, yet an error type appears only in the rows
            // whose view is the error view.
            r.brindleState = BrindleStateAuthError;
            r.statusText = c.statusBefore;
            r.usedSpace += 1;  // a new figure, so the view goes out
        });
        processor().UpdateView(L"");
        const std::wstring view = lastView();
        EXPECT_EQ(xpath(view, L"//statusText"), c.statusSent) << view;
        EXPECT_EQ(xpath(view, L"//currentViewState"), c.currentViewState) << view;
        EXPECT_EQ(xpath(view, L"//errorType"), c.errorType) << view;
        // The corrected line is stored in the record as well, so what is kept matches what the UI
        // was sent.
        EXPECT_EQ(record().statusText, c.statusSent);
    }
}

// With a total of 0 there is nothing to measure usage against. The public cloud's view says so
// with a flag; the private cloud's view, with the same zeros, leaves the flag out.
TEST_F(ViewUpdatesTest, TotalSpaceUnApplicableOnlyForThePublicCloudWithoutTotal) {
    setSpace(0, 0, WV_STATE_SYNCED);
    processor().UpdateView(L"");
    EXPECT_EQ(xpath(lastView(), L"//totalSpaceUnApplicable"), L"true");

    processor().tqePrivate.setActiveCloud(kPrivateCloud, L"Work");
    setSpace(0, 0, WV_STATE_SYNCED, kPrivateCloud);
    processor().UpdateView(kPrivateCloud);
    EXPECT_EQ(xpath(lastView(), L"//totalSpaceUnApplicable"), L"<missing>");
    EXPECT_EQ(xpath(lastView(), L"//currentViewState"), L"WV_STATE_SYNCED");
}

// Adds nothing to the fixture; the separate name lets the quota tests be selected on their own.
class QuotaStringTest : public ViewUpdatesTest {};

// The warning starts at 95 % and isn't repeated while usage stays between there and full. Both
// filling up to 1000 and dropping to 800 end the episode, which is why 960 warns the second time
// and 970 warns again.
TEST_F(QuotaStringTest, NearQuotaWarningIsShownOncePerEpisode) {
    struct Step {
        std::int64_t used;  // of 1000
        bool warned;
    };
    const std::vector<Step> steps = {
        {950, true},                  // exactly 95 %
        {960, false},                 // still the same episode
        {960, false}, {1000, false},  // full: the episode ends
        {960, true},  {800, false},  {970, true},
    };
    // There is no restart between steps, because the memory of the last warning is the very thing
    // under test.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        setSpace(steps[i].used, 1000);
        const std::size_t before = countSent(L"ShowTrayNotification");
        processor().UpdateQuotaString(kPublicCloud);
        EXPECT_EQ(countSent(L"ShowTrayNotification") - before, steps[i].warned ? 1u : 0u)
            << "step " << i << " at " << steps[i].used / 10 << " %";
    }
    auto warning = hub_->findSent(L"ShowTrayNotification");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->record.targetId, L"TrayNotificationManager_CoreExt");
    EXPECT_EQ(xpath(warning->record.payload, L"//title"), L"Storage almost full");
    EXPECT_EQ(xpath(warning->record.payload, L"//iconType"), L"info");
}

// The used space stands twice in the template and both places have to be filled. 1536 of 1048576
// bytes is about 0.146 %, shown as 0,1 %.
TEST_F(QuotaStringTest, FillsTheTemplatesWithLocalisedNumbers) {
    dictionary.set(L"$$$/Quillbay/QuotaText",
                   L"@#<usedSpace>@# of @#<totalSpace>@# (@#<usedSpace>@#)");
    // The dictionary entry has to be in place before this call, which makes the processor take up
    // the changed template.
    processor().initLocalization();
    setSpace(1536, 1024 * 1024);
    processor().UpdateQuotaString(kPublicCloud);
    const CloudSyncRecord r = record();
    EXPECT_EQ(r.percentageText, L"0,1% used");
    EXPECT_EQ(r.quotaText, L"1,5 KB of 1 MB (1,5 KB)");
}

// Texts have to be complete before the warning is considered, because a view can go out in the
// middle of the call.
TEST_F(QuotaStringTest, AViewSentDuringTheWarningShowsNoPlaceholders) {
    setSpace(960, 1000, WV_STATE_SYNCED);
    std::wstring percentageSeen = L"<not asked>";
    std::wstring quotaSeen;
    // Runs while the processor asks whether tray notifications are on, that is, inside
    // UpdateQuotaString. It notes the texts as another reader would see them at that moment and
    // sends a view with them.
    whileTrayGateIsAsked = [&] {
        const CloudSyncRecord r = record();
        percentageSeen = r.percentageText;
        quotaSeen = r.quotaText;
        processor().UpdateView(kPublicCloud);
    };
    processor().UpdateQuotaString(kPublicCloud);
    EXPECT_EQ(percentageSeen.find(L"@#<"), std::wstring::npos) << percentageSeen;
    EXPECT_EQ(quotaSeen.find(L"@#<"), std::wstring::npos) << quotaSeen;
    const auto views = payloadsOf(L"UPDATE_VIEW");
    // The test asks for a view only inside the hook, so finding one here also shows that the hook
    // ran.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].find(L"@#&lt;"), std::wstring::npos) << views[0];
    EXPECT_EQ(record().percentageText, L"96% used");
}

// At 990 of 1000 the public cloud would be warned about. For the private one the texts stay
// untouched and no warning appears.
TEST_F(QuotaStringTest, PrivateActiveCloudKeepsItsTexts) {
    processor().tqePrivate.setActiveCloud(kPrivateCloud, L"Work");
    editRecord(kPrivateCloud, [](CloudSyncRecord& r) {
        r.quotaText = L"kept";
        r.usedSpace = 990;
        r.totalSpace = 1000;
    });
    processor().UpdateQuotaString(kPrivateCloud);
    EXPECT_EQ(record(kPrivateCloud).quotaText, L"kept");
    EXPECT_EQ(countSent(L"ShowTrayNotification"), 0u);
}

// 960 of 1000 lies in the warning range, so the preference is the only thing keeping the tray
// quiet.
TEST_F(QuotaStringTest, TrayNotificationsTurnedOffShowNothing) {
    trayNotificationsOn = false;
    setSpace(960, 1000);
    processor().UpdateQuotaString(kPublicCloud);
    EXPECT_EQ(countSent(L"ShowTrayNotification"), 0u);
    auto refusal = findLog(L"Not showing notification as off from preferences");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->level, 20);
    // The preference is fetched by a message that carries its own default, 1, for the case that no
    // value is stored.
    auto read = hub_->findSent(L"GetValue");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(xpath(read->record.payload, L"//appID"), L"com.orvane.wex.notifications");
    EXPECT_EQ(xpath(read->record.payload, L"//default"), L"1");
}

}  // namespace
