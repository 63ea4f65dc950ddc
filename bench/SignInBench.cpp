// A whole sign-in through the stand-in hub with 1, 10 and 100 clouds: the
// user context with its cloud list, the container's sign-in completion, the
// sync engine's grant (folders, database rows, the observer) and the job of
// the active cloud created. The hub answers at once, the engine's job and
// observer answers come from another thread a moment later, on the real
// clock. Reported: CPU time beside the real time, which also holds the
// waits for those answers.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/HubServices.h"
#include "host/StandInHub.h"
#include "host/SyncEngineJobs.h"
#include "host/TestEnvironment.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"

namespace {

// The entitlement with the given number of private clouds.
std::wstring userContext(int clouds) {
    std::wstring list;
    for (int i = 0; i < clouds; ++i) {
        wchar_t id[40];
        std::swprintf(id, 40, L"6f1c2a7e-0b5d-4c1e-9a3f-%012d", i);
        if (i > 0) list += L",";
        list += std::wstring(L"{\"id\":\"") + id + L"\",\"name\":\"Team " + std::to_wstring(i) +
                L"\",\"etag\":\"e1\",\"private\":true}";
    }
    return L"<feature-response>"
           L"<feature-entry id=\"com.orvane.quib.wex.v1.files.defaultFileSync\" state=\"ON\"/>"
           L"<feature-entry id=\"com.orvane.quib.wex.v1.tqePrivate\" state=\"ENABLED\"><data>"
           L"&lt;krt-response&gt;&lt;payload&gt;[" +
           list +
           L"]&lt;/payload&gt;&lt;/krt-response&gt;</data></feature-entry></feature-response>";
}

void scriptServices(hub::StandInHub& hub, std::shared_ptr<hub::PreferenceService>& preferences) {
    preferences = std::make_shared<hub::PreferenceService>();
    // The public cloud was the active one before.
    preferences->set(L"com.orvane.wex.files", L"activeCloudId", L"public");
    hub.replyWith(L"Applet", L"K4Prefs_CoreExt", L"*",
                  [p = preferences](const hub::SentMessage& s) { return p->answer(s); });
    hub.replyTo(L"Applet", L"K4Container_BL", L"GetUserProfileXml",
                L"<profileData><AccountType>free</AccountType><Email>ann@example.com</Email>"
                L"<UserID>user-1</UserID></profileData>");
    hub.replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
    hub.replyTo(L"Applet", L"K4Container_BL", L"IsPanelMasked", L"false");
    hub.replyTo(L"Core", L"*", L"IsOnline", L"true");
    hub.replyTo(L"Applet", L"K4Container_*", L"*", L"true");
    hub::scriptObserverAnswer(hub, hub::LaterMessage::When::kRealDelay, 1);
    hub::scriptJobAnswers(hub, hub::LaterMessage::When::kRealDelay, 1);
}

const std::wstring kGrant =
    L"<message><status>success</status><bucketid>bucket-77</bucketid>"
    L"<accesstoken>tok-bench</accesstoken></message>";

void BM_SignIn(benchmark::State& state) {
    const int clouds = static_cast<int>(state.range(0));
    const std::wstring context = userContext(clouds);
    bool created = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<hub::TemporaryHome>();
        QuillbayBLMessageProcessor::ResetInstanceForTesting();
        auto hub = std::make_unique<hub::StandInHub>();
        std::shared_ptr<hub::PreferenceService> preferences;
        scriptServices(*hub, preferences);
        hub->initialize(
            hub::StandInHub::defaultInitXml(StringUtils::fromUTF8String(home->appletDir())));
        hub->deliver(L"brindleLaunched");
        state.ResumeTiming();

        hub->deliver(L"UserContextData", context);
        hub->deliver(L"SignInComplete");
        hub->deliver(hub::engineMessage(L"sync.out.response.auth.grant", kGrant));
        hub->waitIdle();

        state.PauseTiming();
        created = created && hub->findSent(L"sync.in.request.job.create").has_value();
        hub->deliver(L"ShuttingDown");
        hub->finalize();
        hub.reset();
        QuillbayBLMessageProcessor::ResetInstanceForTesting();
        home.reset();
        state.ResumeTiming();
    }
    if (!created) state.SkipWithError("the sign-in created no job");
    state.counters["clouds"] = clouds;
}

// CPU time of the calling thread: the module's work on the host's thread,
// with the hub's recording of its sends and log lines.
BENCHMARK(BM_SignIn)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time of the whole process: with the engine's answers on their own
// threads, and the hub's starting a thread for each of them.
BENCHMARK(BM_SignIn)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
