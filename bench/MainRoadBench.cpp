// The sync engine's road through the panel: one progress message through
// processMessage beside the least work pugixml needs for the same reading
// and the same outgoing documents; and a burst of status messages for three
// clouds from eight threads, with how many statuses were applied per cloud.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "applet/HostRecords.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "panel/TqePrivate.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kProgressCloud = L"00000000-0000-0000-0000-000000000000";
const std::array<const wchar_t*, 3> kBurstClouds = {L"burst-cloud-0", L"burst-cloud-1",
                                                    L"burst-cloud-2"};
constexpr int kBurstMessages = 10000;
constexpr int kBurstThreads = 8;

// Statuses applied per burst cloud, counted from the module's log line
// while a burst runs; the other benchmarks' host only takes the lines.
std::array<std::atomic<long>, 3> gApplied{};
std::atomic<bool> gCountingApplies{false};

// The hub's answers that the road needs; everything else is answered with
// nothing. The answers are static: the module copies them.
const wchar_t* answer(const HostMessage* message, ReleaseFunction* releaseSlot) {
    if (releaseSlot) *releaseSlot = nullptr;
    if (std::wcscmp(message->messageName, L"IsPanelHidden") == 0) return L"false";
    if (std::wcscmp(message->messageName, L"IsWindowVisible") == 0) return L"true";
    return nullptr;
}

void countApplies(std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                  const wchar_t* format, ...) {
    if (!gCountingApplies.load(std::memory_order_relaxed)) return;
    if (std::wcsncmp(format, L"Processing '", 12) != 0) return;
    va_list args;
    va_start(args, format);
    const wchar_t* payload = va_arg(args, const wchar_t*);
    va_end(args);
    for (std::size_t i = 0; i < kBurstClouds.size(); ++i) {
        if (std::wcsstr(payload, kBurstClouds[i]) != nullptr) ++gApplied[i];
    }
}

QuillbayBLMessageProcessor& signedInPanel() {
    static QuillbayBLMessageProcessor* processor = [] {
        static HostContext context{0, &answer, &countApplies, nullptr, nullptr};
        initialize(
            L"<CommandLineArguments><appletID>Quillbay_BL</appletID><appletVersion>1.0</"
            L"appletVersion><appletInstanceID>bench</appletInstanceID><appletDIR>/tmp</appletDIR>"
            L"<isHighDPI>0</isHighDPI></CommandLineArguments>",
            &context);
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        // Sign-in, as far as the road needs it.
        p->isSignedIn = true;
        p->isBrindleRunning = true;
        p->isBrindleReady = true;
        p->isUIInitialized = true;
        p->isPanelVisible = true;
        p->tqePrivate.setActiveCloud(kProgressCloud, L"Tessaly");
        p->syncState.setText(SyncText::StatusBarSyncingText,
                             L"Syncing @#<filesSynced>@# of @#<totalFiles>@# files");
        p->syncState.setText(SyncText::StatusBarSyncingTimeLeftText, L"@#<timeLeft>@# left");
        p->syncState.setText(SyncText::MinuteText, L"@#<time>@# minutes");
        std::lock_guard lock(p->stateLock);
        p->preferences.syncPreferences[kProgressCloud] = {L"on", L"/tmp/Tessaly"};
        for (const wchar_t* cloud : kBurstClouds) {
            p->preferences.syncPreferences[cloud] = {L"on", L"/tmp/Tessaly"};
        }
        p->syncState.record(kProgressCloud).viewState = WV_STATE_SYNCING;
        return p;
    }();
    return *processor;
}

HostMessage engineMessage(const wchar_t* name, const wchar_t* payload) {
    HostMessage message{};
    message.version = 3;
    message.targetKind = L"Applet";
    message.targetId = L"Quillbay_BL";
    message.targetVersion = L"1.0";
    message.targetInstanceId = L"";
    message.senderId = L"BRDL";
    message.senderVersion = L"1.0";
    message.senderInstanceId = L"";
    message.messageName = name;
    message.payload = payload;
    message.secondFlag = 1;
    message.extraString = L"";
    return message;
}

// One delivery of the message per iteration, its reply released.
void deliverEachIteration(benchmark::State& state, const HostMessage& message) {
    for (auto _ : state) {
        ReleaseFunction release = nullptr;
        const wchar_t* reply = processMessage(&message, &release);
        benchmark::DoNotOptimize(reply);
        if (release) release(reply);
    }
}

const std::wstring kProgressPayload =
    L"<message><cloudid>00000000-0000-0000-0000-000000000000</cloudid><items>1234</items>"
    L"<total>56789</total><timeleft>754</timeleft></message>";

// The whole road of one progress message: the boundary, dispatch, the
// sender check, the readiness test (a query to the container), the reading,
// the status bar, "File_Syncing_Status" and the notification icon.
void BM_ProgressThroughProcessMessage(benchmark::State& state) {
    QuillbayBLMessageProcessor& p = signedInPanel();
    const HostMessage message =
        engineMessage(L"sync.out.notify.job.progress", kProgressPayload.c_str());
    deliverEachIteration(state, message);
    std::lock_guard lock(p.stateLock);
    if (p.syncState.record(kProgressCloud).filesSynced != 1234 || !p.isProgressStatusBarShown) {
        state.SkipWithError("the progress did not reach the status bar");
    }
}

// The floor's side of the boundary: pugixml converting the wide payload
// itself, reading the values as it stores them, and writing wide text.
struct WideWriter : pugi::xml_writer {
    std::wstring text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const wchar_t*>(data), size / sizeof(wchar_t));
    }
};

std::wstring serialise(const pugi::xml_document& doc) {
    WideWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_wchar);
    return writer.text;
}

void loadWide(pugi::xml_document& doc, const std::wstring& payload) {
    doc.load_buffer(payload.data(), payload.size() * sizeof(wchar_t), pugi::parse_default,
                    pugi::encoding_wchar);
}

// The first match of each query, as the module reads them.
template <std::size_t N>
std::array<std::string, N> readAll(const std::array<pugi::xpath_query, N>& queries,
                                   const pugi::xml_document& doc) {
    std::array<std::string, N> values;
    for (std::size_t i = 0; i < N; ++i)
        values[i] = queries[i].evaluate_node(doc).node().child_value();
    return values;
}

void addText(pugi::xml_node parent, const char* name, const std::string& value) {
    pugi::xml_node child = parent.append_child(name);
    if (!value.empty()) child.append_child(pugi::node_pcdata).set_value(value.c_str());
}

void addReceiver(pugi::xml_node root) {
    pugi::xml_node receiver = root.append_child("ActionReceiverClientInfo");
    addText(receiver, "id", "Quillbay_BL");
    addText(receiver, "version", "1.0");
    addText(receiver, "instanceId", "bench");
}

std::wstring syncIcon() {
    pugi::xml_document icon;
    pugi::xml_node iconRoot = icon.append_child("NotificationIconData");
    addText(iconRoot, "iconType", "sync");
    addText(iconRoot, "showCount", "false");
    addText(iconRoot, "count", "0");
    return serialise(icon);
}

// The floor: the same payload parsed and read with pugixml, the texts
// filled, and the same three outgoing documents built and serialised.
void BM_ProgressPugixmlFloor(benchmark::State& state) {
    const std::array<pugi::xpath_query, 4> queries = {
        pugi::xpath_query("//message/cloudid"), pugi::xpath_query("//message/items"),
        pugi::xpath_query("//message/total"), pugi::xpath_query("//message/timeleft")};
    for (auto _ : state) {
        pugi::xml_document in;
        loadWide(in, kProgressPayload);
        const std::array<std::string, 4> values = readAll(queries, in);
        const std::string message = "Syncing " + values[1] + " of " + values[2] + " files";
        const std::string progress = std::to_string(std::stoi(values[3]) / 60) + " minutes left";

        pugi::xml_document bar;
        pugi::xml_node root = bar.append_child("StatusBar");
        addText(root, "message", message);
        addText(root, "progress", progress);
        addText(root, "actionText", "");
        addText(root, "imageType", "spinner");
        addText(root, "actionType", "pause");
        addText(root, "onActionMessage", "StatusBarPauseSync");
        addText(root, "context", "");
        addReceiver(root);
        benchmark::DoNotOptimize(serialise(bar));

        pugi::xml_document counts;
        pugi::xml_node data = counts.append_child("data");
        addText(data, "fileSynced", values[1]);
        addText(data, "totalFiles", values[2]);
        benchmark::DoNotOptimize(serialise(counts));

        benchmark::DoNotOptimize(syncIcon());
    }
}

const std::wstring kStatusPayload =
    L"<message><cloudid>00000000-0000-0000-0000-000000000000</cloudid><majorstate>syncing"
    L"</majorstate><minorstate>transferring</minorstate></message>";

// One status that repeats the cloud's state: the queue, the engine state, the
// view-state machine (the network alert is hidden again, the icon set) and
// no view update, since nothing changed.
void BM_StatusThroughProcessMessage(benchmark::State& state) {
    QuillbayBLMessageProcessor& p = signedInPanel();
    const HostMessage message =
        engineMessage(L"sync.out.notify.job.status", kStatusPayload.c_str());
    deliverEachIteration(state, message);
    std::lock_guard lock(p.stateLock);
    if (p.syncState.record(kProgressCloud).viewState != WV_STATE_SYNCING) {
        state.SkipWithError("the status did not keep the cloud syncing");
    }
}

// Its floor: the payload parsed once, the five values the handlers read, and
// the alert and the notification icon built and serialised.
void BM_StatusPugixmlFloor(benchmark::State& state) {
    const std::array<pugi::xpath_query, 5> queries = {
        pugi::xpath_query("//message/cloudid"), pugi::xpath_query("//message/status"),
        pugi::xpath_query("//message/majorstate"), pugi::xpath_query("//message/minorstate"),
        pugi::xpath_query("//message/doNotNotify")};
    for (auto _ : state) {
        pugi::xml_document in;
        loadWide(in, kStatusPayload);
        benchmark::DoNotOptimize(readAll(queries, in));

        pugi::xml_document alert;
        pugi::xml_node root = alert.append_child("AlertData");
        addText(root, "showIcon", "false");
        addText(root, "iconType", "panel");
        addText(root, "titleText", "");
        addText(root, "alertText", "");
        addText(root, "isModal", "false");
        addText(root, "isAutoRetry", "false");
        addText(root, "onActionMessage", "NoInternetScrimClick");
        addText(root, "context", "");
        addText(root, "okText", "");
        addText(root, "cancelText", "");
        addText(root, "visibilityState", "hide_no_network");
        addReceiver(root);
        benchmark::DoNotOptimize(serialise(alert));

        benchmark::DoNotOptimize(syncIcon());
    }
}

const std::wstring kQuotaPayload =
    L"<message><cloudid>00000000-0000-0000-0000-000000000000</cloudid><total>1073741824</total>"
    L"<used>536870912</used></message>";

// One quota notification that repeats the cloud's quota: the status request,
// the quota texts and no view update.
void BM_QuotaThroughProcessMessage(benchmark::State& state) {
    QuillbayBLMessageProcessor& p = signedInPanel();
    const HostMessage message = engineMessage(L"sync.out.notify.job.quota", kQuotaPayload.c_str());
    deliverEachIteration(state, message);
    std::lock_guard lock(p.stateLock);
    if (p.syncState.record(kProgressCloud).usedSpace != 536870912) {
        state.SkipWithError("the quota did not reach the cloud's record");
    }
}

// Its floor: the payload parsed, three values read, and the status request
// built and serialised.
void BM_QuotaPugixmlFloor(benchmark::State& state) {
    const std::array<pugi::xpath_query, 3> queries = {pugi::xpath_query("//message/cloudid"),
                                                      pugi::xpath_query("//message/total"),
                                                      pugi::xpath_query("//message/used")};
    for (auto _ : state) {
        pugi::xml_document in;
        loadWide(in, kQuotaPayload);
        const std::array<std::string, 3> values = readAll(queries, in);
        benchmark::DoNotOptimize(std::stoll(values[1]) + std::stoll(values[2]));

        pugi::xml_document request;
        pugi::xml_node root = request.append_child("message");
        addText(root, "userid", "");
        addText(root, "cloudid", values[0]);
        addText(root, "requestid", "bench");
        addText(root, "job", "files");
        addText(root, "type", "sync.in.request.job.getstatus");
        benchmark::DoNotOptimize(serialise(request));
    }
}

// Resident set size of the process, in KiB.
double residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// The resident size after the given number of progress messages, beside the
// size after the first thousand (when every buffer and cache has been made).
void BM_ProgressResidentSize(benchmark::State& state) {
    signedInPanel();
    const HostMessage message =
        engineMessage(L"sync.out.notify.job.progress", kProgressPayload.c_str());
    auto deliver = [&message](long count) {
        for (long i = 0; i < count; ++i) {
            ReleaseFunction release = nullptr;
            const wchar_t* reply = processMessage(&message, &release);
            if (release) release(reply);
        }
    };
    for (auto _ : state) {
        deliver(1000);
        const double settled = residentKiB();
        deliver(state.range(0) - 1000);
        state.counters["rss_after_1000_KiB"] = settled;
        state.counters["rss_after_all_KiB"] = residentKiB();
        state.counters["growth_KiB"] = residentKiB() - settled;
    }
}

// 10,000 status messages for three clouds from eight threads at once. Each
// cloud alternates between syncing and synced, so every applied status
// changes the view. Statuses that arrive while their cloud's previous one
// is still waiting replace it, so fewer are applied than delivered.
void BM_StatusBurst(benchmark::State& state) {
    QuillbayBLMessageProcessor& p = signedInPanel();
    std::vector<std::wstring> payloads;
    for (int i = 0; i < 6; ++i) {
        const bool syncing = i % 2 == 0;
        payloads.push_back(std::wstring(L"<message><cloudid>") + kBurstClouds[i / 2] +
                           L"</cloudid><majorstate>" + (syncing ? L"syncing" : L"idle") +
                           L"</majorstate><minorstate>" +
                           (syncing ? L"transferring" : L"complete") + L"</minorstate></message>");
    }
    std::vector<HostMessage> messages;
    for (const std::wstring& payload : payloads) {
        messages.push_back(engineMessage(L"sync.out.notify.job.status", payload.c_str()));
    }
    long delivered = 0;
    for (auto& count : gApplied) count = 0;
    gCountingApplies = true;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kBurstThreads; ++t) {
            threads.emplace_back([&messages, t] {
                for (int k = t; k < kBurstMessages; k += kBurstThreads) {
                    // Message k: cloud k % 3, syncing or synced by k / 3.
                    const HostMessage& m =
                        messages[static_cast<std::size_t>((k % 3) * 2 + (k / 3) % 2)];
                    ReleaseFunction release = nullptr;
                    const wchar_t* reply = processMessage(&m, &release);
                    if (release) release(reply);
                }
            });
        }
        for (auto& thread : threads) thread.join();
        delivered += kBurstMessages;
        // Every caller has returned: nothing may be left queued or draining.
        if (!p.statusQueue.empty() || p.statusQueue.isDraining()) {
            state.SkipWithError("statuses were left in the queue");
            break;
        }
    }
    gCountingApplies = false;
    const double iterations = static_cast<double>(state.iterations());
    for (std::size_t i = 0; i < kBurstClouds.size(); ++i) {
        state.counters["applied_cloud" + std::to_string(i)] =
            static_cast<double>(gApplied[i].load()) / iterations;
    }
    state.counters["delivered"] = static_cast<double>(delivered) / iterations;
    state.counters["per_message"] =
        benchmark::Counter(kBurstMessages, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProgressThroughProcessMessage);
BENCHMARK(BM_ProgressPugixmlFloor);
BENCHMARK(BM_StatusThroughProcessMessage);
BENCHMARK(BM_StatusPugixmlFloor);
BENCHMARK(BM_QuotaThroughProcessMessage);
BENCHMARK(BM_QuotaPugixmlFloor);
BENCHMARK(BM_ProgressResidentSize)
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
