// The sync engine's transfer rates: which update an answer settles, and
// what the screens are to show again.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "panel/TransferRatePreferences.h"
#include "utils/StringUtils.h"

namespace {

const TransferRates kMax;
// Neighbouring samples share one half: kA and kB the download, kB and kC the upload. A result that
// mixed two updates would therefore differ from the expected pair.
const TransferRates kA{L"100", L"max"};
const TransferRates kB{L"100", L"50"};
const TransferRates kC{L"0", L"50"};

enum class Op { kSent, kWithdraw, kConfirm, kRefuse, kClear };

// One call; for the calls that answer rates to show, what they answer
// (nullopt: nothing to show).
struct Step {
    // The runner reads rates for kSent alone, and shows for kWithdraw, kRefuse and kClear.
    Op op;
    TransferRates rates{};
    std::optional<TransferRates> shows{};
};

Step sent(const TransferRates& rates) { return {Op::kSent, rates, std::nullopt}; }
Step confirm() { return {Op::kConfirm, {}, std::nullopt}; }
Step withdraw(std::optional<TransferRates> shows) { return {Op::kWithdraw, {}, shows}; }
Step refuse(std::optional<TransferRates> shows) { return {Op::kRefuse, {}, shows}; }
// Takes plain rates where withdraw and refuse take an optional, so a case cannot expect clear to
// answer nothing.
Step clear(const TransferRates& shows) { return {Op::kClear, {}, shows}; }

struct RateQueueCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<Step> steps;
    TransferRates confirmed;
};

void PrintTo(const RateQueueCase& c, std::ostream* os) { *os << c.name; }

// Comparing text makes a failure readable: kA gives "100/max", and an empty optional gives
// "nothing".
std::string describe(const std::optional<TransferRates>& rates) {
    if (!rates) return "nothing";
    return StringUtils::toUTF8String(rates->download + L"/" + rates->upload);
}

class TransferRateQueueTest : public ::testing::TestWithParam<RateQueueCase> {};

TEST_P(TransferRateQueueTest, EachAnswerSettlesTheOldestUpdate) {
    TransferRatePreferences rates;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.op) {
            case Op::kSent:
                rates.sent(step.rates);
                break;
            case Op::kConfirm:
                rates.confirmOldest();
                break;
            case Op::kWithdraw:
                EXPECT_EQ(describe(rates.withdrawLatest()), describe(step.shows));
                break;
            case Op::kRefuse:
                EXPECT_EQ(describe(rates.refuseOldest()), describe(step.shows));
                break;
            case Op::kClear:
                EXPECT_EQ(describe(rates.clear()), describe(step.shows));
                break;
        }
    }
    // Checked once the steps have run, even if updates still wait. In AnswersSettleTheOldestFirst
    // kB is unanswered at this point, and kA is what counts as confirmed.
    EXPECT_EQ(describe(rates.confirmed()), describe(GetParam().confirmed));
}

// In AWithdrawnUpdateIsNeverConfirmed, kA and kB wait; withdrawing drops kB and shows nothing, as
// kA still waits. The confirm settles kA. Then kC is sent and withdrawn, which leaves nothing
// waiting, so the confirmed kA is to be shown.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TransferRateQueueTest,
    ::testing::Values(
        RateQueueCase{"NothingSentKeepsMax", {}, kMax},
        RateQueueCase{"ASavedUpdateIsConfirmed", {sent(kA), confirm()}, kA},
        RateQueueCase{"ARefusalShowsTheConfirmedRates", {sent(kA), refuse(kMax)}, kMax},
        RateQueueCase{"ARefusalWithALaterUpdateWaitingShowsNothing",
                      {sent(kA), sent(kB), refuse(std::nullopt), confirm()},
                      kB},
        RateQueueCase{"AnswersSettleTheOldestFirst", {sent(kA), sent(kB), confirm()}, kA},
        RateQueueCase{"AnAnswerWithNothingWaitingChangesNothing",
                      {sent(kA), confirm(), confirm(), refuse(kA)},
                      kA},
        RateQueueCase{
            "AWithdrawnUpdateIsNeverConfirmed",
            {sent(kA), sent(kB), withdraw(std::nullopt), confirm(), sent(kC), withdraw(kA)},
            kA},
        RateQueueCase{"ClearedUpdatesAreNotMatchedToLaterAnswers",
                      {sent(kA), confirm(), sent(kB), sent(kC), clear(kA), sent(kC), confirm()},
                      kC},
        RateQueueCase{"AfterAClearARefusalShowsTheConfirmedRates",
                      {sent(kA), clear(kMax), sent(kB), refuse(kMax)},
                      kMax}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferRatePreferencesTest, ReportedRatesReplaceOnlyThoseGiven) {
    TransferRatePreferences rates;
    rates.reported(L"512", std::nullopt);
    EXPECT_EQ(rates.confirmed(), (TransferRates{L"512", L"max"}));
    rates.reported(std::nullopt, L"64");
    EXPECT_EQ(rates.confirmed(), (TransferRates{L"512", L"64"}));
    // A report does not settle an update still on its way.
    rates.sent(kC);
    // The report changes the confirmed rates to 1/2 while kC waits. The later confirm still finds
    // kC and replaces both halves with 0/50.
    rates.reported(L"1", L"2");
    rates.confirmOldest();
    EXPECT_EQ(rates.confirmed(), kC);
}

// Four threads send 200 updates each and follow each one with an answer, so 800 answers meet 800
// updates. A thread sends before it answers, so something is waiting at every answer, though it
// may be another thread's update.
TEST(TransferRatePreferencesTest, UpdatesAndAnswersFromSeveralThreadsEachCountOnce) {
    TransferRatePreferences rates;
    constexpr int kThreads = 4;
    constexpr int kUpdates = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&rates, t] {
            const TransferRates mine{std::to_wstring(t), L"max"};
            for (int i = 0; i < kUpdates; ++i) {
                rates.sent(mine);
                if (i % 2 == 0) {
                    rates.confirmOldest();
                } else {
                    rates.refuseOldest();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // As many answers as updates: none is left waiting, so a new update that
    // cannot be sent leaves the confirmed rates to show.
    rates.sent(kA);
    // withdrawLatest has rates to show only if no other update waits, so a single update lost or
    // settled twice in the threads would make this fail.
    EXPECT_TRUE(rates.withdrawLatest().has_value());
}

}  // namespace
