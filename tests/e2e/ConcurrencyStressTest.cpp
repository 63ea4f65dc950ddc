// Eight host threads deliver a mixed stream of what the panel hears (the
// engine's status, progress, quota and file events, panel UI actions, other
// panels' requests, container menus) while the user signs out and in again
// and the sync engine restarts. Afterwards the UI shows what the panel holds
// and every request of another panel got exactly one answer.
//
// QUILLBAY_STRESS_MESSAGES sets how many messages are delivered in all (a
// smaller number by default, so that the sanitizer builds stay quick).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "applet/DocumentReader.h"
#include "handlers/SignInTestSupport.h"
#include "host/OtherPanel.h"
#include "host/SyncEngineJobs.h"
#include "platform/FileShell.h"
#include "platform/Opener.h"

namespace {

using namespace signin_test;

constexpr int kHostThreads = 8;
constexpr std::size_t kDefaultMessages = 16000;
constexpr const wchar_t* kPrivateId = L"c-1";
constexpr const wchar_t* kSetResponse = L"orvproduct.files.setFilesSyncStatusResponse";

std::size_t messageCount() {
    const char* text = std::getenv("QUILLBAY_STRESS_MESSAGES");
    if (text == nullptr || *text == '\0') return kDefaultMessages;
    const long long n = std::atoll(text);
    return n > 0 ? static_cast<std::size_t>(n) : kDefaultMessages;
}

std::wstring cloudElement(const std::wstring& cloudId) {
    return L"<cloudid>" + cloudId + L"</cloudid>";
}

// The UI's view of the panel: the newest "UPDATE_VIEW" by the order in
// which the sends reached the host.
struct UIView {
    std::mutex mutex;
    std::uint64_t seq = 0;
    std::wstring payload;
    std::atomic<std::size_t> updates{0};

    void saw(const hub::SentMessage& sent) {
        std::lock_guard lock(mutex);
        ++updates;
        if (sent.seq < seq) return;
        seq = sent.seq;
        payload = sent.record.payload;
    }
    std::wstring state() {
        std::lock_guard lock(mutex);
        return payload.empty() ? L"(none)"
                               : DocumentReader(payload).text("viewUpdate/currentViewState");
    }
};

// The requests to change a cloud's sync that other panels sent, and the
// answers they got.
struct SetRequests {
    std::mutex mutex;
    std::set<std::wstring> asked;
    std::map<std::wstring, int> answered;  // by request id
    std::size_t answers = 0;
    std::size_t refusalsWithoutId = 0;

    std::size_t answerCount() {
        std::lock_guard lock(mutex);
        return answers;
    }
    void ask(const std::wstring& id) {
        std::lock_guard lock(mutex);
        asked.insert(id);
    }
    void saw(const hub::SentMessage& sent) {
        const std::wstring id = DocumentReader(sent.record.payload).text("request-id");
        std::lock_guard lock(mutex);
        ++answers;
        // A panel that is not operational refuses before reading the request.
        if (id.empty()) {
            ++refusalsWithoutId;
        } else {
            ++answered[id];
        }
    }
};

class ConcurrencyStressTest : public SignInTest {
  protected:
    void SetUp() override {
        SignInTest::SetUp();
        seams_.setFolderOpener([this](const std::wstring&) {
            ++foldersOpened;
            return true;
        });
        seams_.setOpenHook([](const std::string&) { return true; });
        other = std::make_unique<hub::OtherPanel>(hub(), L"Velmorra_BL");
        scriptPeers();
    }

    void scriptPeers() {
        hub().replyWith(L"*", L"*", L"UPDATE_VIEW", [this](const hub::SentMessage& s) {
            ui.saw(s);
            return std::wstring();
        });
        hub().replyWith(L"*", L"*", kSetResponse, [this](const hub::SentMessage& s) {
            requests.saw(s);
            return std::wstring();
        });
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelMasked", L"false");
        hub().replyTo(L"Core", L"*", L"IsOnline", L"true");
        hub().replyTo(L"Applet", L"K4Container_*", L"*", L"true");
        hub::scriptObserverAnswer(hub());
        // The engine answers each job request a little later, on a thread
        // of the clock, when some waiting thread moves time on.
        hub::scriptJobAnswers(hub(), hub::LaterMessage::When::kVirtualTime, 10);
    }

    // --- The life of the session ---------------------------------------------

    void signInWithUI() {
        receiveUserContext({{kPrivateId, L"Team A"}});
        signIn();
        hub().deliver(
            hub::incomingMessage(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>"));
    }
    void restartEngine() {
        container(L"brindleTerminated");
        container(L"brindleLaunched");
    }

    // Run in this order, spread evenly over the stream; the user ends signed in.
    std::vector<std::function<void()>> lifeEvents() {
        return {[this] { container(L"SigningOut"); }, [this] { signInWithUI(); },
                [this] { restartEngine(); },          [this] { container(L"SigningOut"); },
                [this] { signInWithUI(); },           [this] { restartEngine(); }};
    }

    // --- The stream ------------------------------------------------------------

    // One message of the mix, chosen by the random number.
    void deliverOne(std::minstd_rand& random, int thread, std::size_t index) {
        // The engine reports on both clouds; what starts a job acts on the
        // public cloud only. Creating a job makes its cloud the active one
        // without a view update (the UI hears of the switch by another
        // message), so jobs of both clouds would leave no one view to expect.
        const std::wstring cloud = random() % 3 == 0 ? kPrivateId : kPublicId;
        const std::wstring jobCloud = kPublicId;
        const std::wstring tag = std::to_wstring(thread) + L"-" + std::to_wstring(index);
        static const wchar_t* const kMajor[] = {L"syncing", L"idle", L"stopped", L"error"};
        static const wchar_t* const kMinor[] = {L"transferring", L"enabled", L"connectivity",
                                                L"repeated_errors"};
        switch (random() % 16) {
            case 0:
            case 1:
            case 2: {
                const auto s = random() % 4;
                engine(L"sync.out.notify.job.status",
                       L"<message>" + cloudElement(cloud) + L"<majorstate>" + kMajor[s] +
                           L"</majorstate><minorstate>" + kMinor[s] + L"</minorstate></message>");
                break;
            }
            case 3:
            case 4:
                engine(L"sync.out.notify.job.progress",
                       L"<message>" + cloudElement(cloud) + L"<items>" +
                           std::to_wstring(random() % 10) +
                           L"</items><total>10</total><timeleft>125</timeleft></message>");
                break;
            case 5:
                engine(L"sync.out.notify.job.quota",
                       L"<message>" + cloudElement(cloud) + L"<total>2147483648</total><used>" +
                           std::to_wstring(random() % 2147483648u) + L"</used></message>");
                break;
            case 6:
            case 7:
                engine(L"sync.out.notify.job.fileevent",
                       L"<message>" + cloudElement(cloud) +
                           L"<events><event stage=\"completed\" operation=\"add\" path=\"/tmp/f" +
                           tag +
                           L".txt\" is_folder=\"false\" side=\"remote\"/></events></message>");
                break;
            case 8: {
                static const wchar_t* const kActions[] = {L"handleStartSyncButtonClick",
                                                          L"handleResumeLinkClick",
                                                          L"handleOpenFolderButtonClick"};
                container(L"HandleMessagesFromUI",
                          std::wstring(L"<xmldata><action>") + kActions[random() % 3] +
                              L"</action><cloudID>" + jobCloud + L"</cloudID></xmldata>");
                break;
            }
            case 9:
            case 10: {
                const std::wstring id = L"set-" + tag;
                requests.ask(id);
                other->ask(
                    other->setSyncStatusRequest(id, random() % 2 ? L"on" : L"off", jobCloud));
                break;
            }
            case 11:
                other->ask(other->syncStatusRequest(L"get-" + tag, cloud));
                break;
            case 12:
                if (random() % 2) {
                    other->ask(other->cloudsListRequest(L"list-" + tag));
                } else {
                    other->ask(other->activeCloudRequest(L"active-" + tag));
                }
                break;
            case 13:
                container(L"GetMenuList");
                break;
            case 14:
                container(L"ContainerMenuItemClicked",
                          random() % 2 ? L"<data><context>ContextMenuPauseSync</context></data>"
                                       : L"<data><context>ContextMenuResumeSync</context></data>");
                break;
            default:
                container(random() % 2 ? L"StatusBarPauseSync" : L"StatusBarResumeSync");
                break;
        }
    }

    // The hub's records would grow with every message: the boundary problems
    // are kept aside and the rest dropped from time to time.
    void dropRecords() {
        std::lock_guard lock(problemsMutex);
        for (std::string& p : hub().problems()) problems.push_back(std::move(p));
        hub().clearRecords();
    }

    void runStream(std::size_t total) {
        const std::vector<std::function<void()>> events = lifeEvents();
        std::mutex lifeMutex;
        std::condition_variable lifeTurn;
        std::size_t nextEvent = 0;
        std::atomic<std::size_t> delivered{0};

        auto host = [&](int thread) {
            std::minstd_rand random(1234567u + static_cast<unsigned>(thread));
            for (;;) {
                const std::size_t n = delivered.fetch_add(1);
                if (n >= total) return;
                // The message that reaches an event's place brings the event
                // about instead, in the order of the events.
                const std::size_t event = n * (events.size() + 1) / total;
                if (event > 0 && (n - 1) * (events.size() + 1) / total < event) {
                    std::unique_lock lock(lifeMutex);
                    lifeTurn.wait(lock, [&] { return nextEvent == event - 1; });
                    events[event - 1]();
                    ++nextEvent;
                    lifeTurn.notify_all();
                    continue;
                }
                deliverOne(random, thread, n);
                if (n % 2000 == 0) dropRecords();
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kHostThreads; ++t) threads.emplace_back(host, t);
        for (std::thread& t : threads) t.join();
        ASSERT_EQ(nextEvent, events.size());
    }

    // Lets the engine answer whatever it was still asked.
    void settle() {
        for (int round = 0; round < 100; ++round) {
            hub().waitIdle();
            if (clock().pendingActions() == 0) return;
            clock().advance(1000);
        }
        ADD_FAILURE() << "the engine's answers never ran out";
    }

    // The view the panel would send now for the active cloud.
    std::wstring currentView() {
        QuillbayBLMessageProcessor& p = processor();
        const std::wstring active = p.tqePrivate.getActiveCloudId();
        p.viewPublisher.resetSent(active);
        p.UpdateView(active);
        return ui.state();
    }

    std::unique_ptr<hub::OtherPanel> other;
    UIView ui;
    SetRequests requests;
    std::atomic<int> foldersOpened{0};
    std::mutex problemsMutex;
    std::vector<std::string> problems;
};

TEST_F(ConcurrencyStressTest,
       MixedTrafficWithSignInSignOutAndAnEngineRestartLeavesAConsistentPanel) {
    container(L"brindleLaunched");
    signInWithUI();
    settle();

    const std::size_t total = messageCount();
    runStream(total);
    settle();
    dropRecords();
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(hub().unreleasedReplies(), 0u);
    ASSERT_TRUE(processor().isSignedIn.load());

    // Every request to change a cloud's sync was answered once.
    {
        std::lock_guard lock(requests.mutex);
        EXPECT_EQ(requests.answers, requests.asked.size());
        for (const auto& [id, times] : requests.answered) {
            EXPECT_TRUE(requests.asked.count(id))
                << "an answer to no request: " << StringUtils::toUTF8String(id);
            EXPECT_EQ(times, 1) << StringUtils::toUTF8String(id);
        }
        EXPECT_EQ(requests.answered.size() + requests.refusalsWithoutId, requests.asked.size());
        std::printf(
            "%zu messages from %d threads: %zu requests to change sync (%zu answered by "
            "id, %zu refused before reading), %zu view updates\n",
            total, kHostThreads, requests.asked.size(), requests.answered.size(),
            requests.refusalsWithoutId, ui.updates.load());
    }

    // The UI shows what the panel holds for the active cloud.
    ASSERT_EQ(processor().tqePrivate.getActiveCloudId(), kPublicId);
    const std::wstring shown = ui.state();
    EXPECT_EQ(currentView(), shown);

    // And it follows the engine's next status, once sync is on.
    const std::size_t answersBefore = requests.answerCount();
    other->ask(other->setSyncStatusRequest(L"final-on", L"on", std::wstring(kPublicId)));
    settle();
    EXPECT_EQ(requests.answerCount(), answersBefore + 1);
    engine(L"sync.out.notify.job.status",
           std::wstring(L"<message><cloudid>") + kPublicId +
               L"</cloudid><majorstate>syncing</majorstate><minorstate>transferring</minorstate>"
               L"</message>");
    EXPECT_EQ(ui.state(), L"WV_STATE_SYNCING");
}

}  // namespace
