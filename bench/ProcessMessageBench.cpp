// One message round trip through the exports, beside the least work the
// XML library itself needs for the same answer.

#include <benchmark/benchmark.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "applet/HostRecords.h"
#include "applet/MessageRequest.h"
#include "applet/ProcessMessageManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

// The round trip depends on this id standing in two places: the registry entry made in setUpModule
// and the message's targetInstanceId.
constexpr const wchar_t* kInstanceId = L"bench-instance";
constexpr const wchar_t* kMessageName = L"BenchProgress";
const wchar_t* const kQueries[] = {L"//message/cloudid", L"//message/items", L"//message/total",
                                   L"//message/timeleft"};

// A progress notification of the size the sync engine sends: 300 characters.
std::wstring makePayload() {
    // The fixed text has 227 characters and the tail 16, so 57 x's bring the payload to exactly
    // 300. Text and tail together must not pass 300: the unsigned subtraction would wrap to a huge
    // count and the string constructor would throw.
    std::wstring payload =
        L"<message><cloudid>6f1c2a7e-93b4-4d0f-8a55-2c9e1b7d4f30</cloudid><items>1234</items>"
        L"<total>56789</total><timeleft>00:12:34</timeleft><state>syncing</state>"
        L"<path>/home/user/Tessaly/Projects/Quarterly report final.docx</path><pad>";
    const std::wstring tail = L"</pad></message>";
    payload += std::wstring(300 - payload.size() - tail.size(), L'x');
    payload += tail;
    return payload;
}

// The static string lives until the program ends, so the c_str() pointer put into a message stays
// valid.
const std::wstring& payload() {
    static const std::wstring text = makePayload();
    return text;
}

// The fields keep what the last successful parse read, which lets the round trip check after its
// loop that messages reached the handler.
class BenchProcessor : public QuillbayBLMessageProcessor {
  public:
    // A payload that does not parse sets kFailure and leaves the four strings from the message
    // before untouched. The result returned is the caller's own object, filled in.
    HandlerResult& onProgress(HandlerResult& result, const std::wstring& payload) {
        XMLParser parser;
        if (!parser.initWithXMLString(payload)) {
            result.status = Status::kFailure;
            return result;
        }
        parser.stringValueForXQuery(kQueries[0], cloudId);
        parser.stringValueForXQuery(kQueries[1], items);
        parser.stringValueForXQuery(kQueries[2], total);
        parser.stringValueForXQuery(kQueries[3], timeLeft);
        result.status = Status::kSuccess;
        return result;
    }

    std::wstring cloudId;
    std::wstring items;
    std::wstring total;
    std::wstring timeLeft;
};

// Clearing the slot tells the caller that the null reply has nothing to release.
const wchar_t* sendNothing(const HostMessage*, ReleaseFunction* releaseSlot) {
    if (releaseSlot) *releaseSlot = nullptr;
    return nullptr;
}

void logNothing(std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                const wchar_t*, ...) {}

// The handler is a member of its own processor, which the registry finds by
// the message's target instance id.
BenchProcessor* setUpModule() {
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static initialiser makes the set-up run only once.
    static BenchProcessor* processor = [] {
        // Static because its address is handed to both initialize calls and has to outlast this
        // lambda.
        static HostContext context{0, &sendNothing, &logNothing, nullptr, nullptr};
        const wchar_t* initXml =
            L"<CommandLineArguments><appletID>Quillbay_BL</appletID><appletVersion>1.0</"
            L"appletVersion>"
            L"<appletInstanceID>bench</appletInstanceID><appletDIR>/tmp</appletDIR>"
            L"<isHighDPI>0</isHighDPI></CommandLineArguments>";
        initialize(initXml, &context);
        auto owned = std::make_unique<BenchProcessor>();
        owned->initialize(initXml, &context);
        // Taken before the move, which leaves owned null; from then on the registry owns the
        // processor and this pointer only observes it.
        BenchProcessor* raw = owned.get();
        processorRegistry().add(kInstanceId, std::move(owned));
        BenchProcessor::RegisterPayloadHandler(kMessageName, &BenchProcessor::onProgress);
        return raw;
    }();
    return processor;
}

void BM_ProcessMessageRoundTrip(benchmark::State& state) {
    BenchProcessor* processor = setUpModule();
    // The empty braces zero every field not assigned below, the flags among them.
    HostMessage message{};
    message.version = 3;
    message.targetKind = L"Applet";
    message.targetId = L"Quillbay_BL";
    message.targetVersion = L"1.0";
    message.targetInstanceId = kInstanceId;
    message.senderId = L"BRDL";
    message.senderVersion = L"1.0";
    message.senderInstanceId = L"";
    message.messageName = kMessageName;
    message.payload = payload().c_str();
    message.extraString = L"";

    for (auto _ : state) {
        // Reset for each message, so a release function from an earlier reply is never called
        // again.
        ReleaseFunction release = nullptr;
        const wchar_t* reply = processMessage(&message, &release);
        benchmark::DoNotOptimize(reply);
        if (release) release(reply);
    }
    // The time left is the last value the handler reads, and 36 is the length of the cloud id in
    // the payload.
    if (processor->timeLeft != L"00:12:34" || processor->cloudId.size() != 36) {
        state.SkipWithError("the handler did not read the payload");
    }
    state.SetLabel("payload " + std::to_string(payload().size()) + " chars");
}

// The handler's own work without the boundary: the parser on the wide
// payload, answering the same four queries.
void BM_ParserOnly(benchmark::State& state) {
    std::wstring values[4];
    for (auto _ : state) {
        // A new parser each time, as in onProgress, so document set-up is part of both timings.
        XMLParser parser;
        parser.initWithXMLString(payload());
        for (int i = 0; i < 4; ++i) parser.stringValueForXQuery(kQueries[i], values[i]);
        benchmark::DoNotOptimize(values);
    }
}

// The floor: parse the same payload (already UTF-8, as the library wants it)
// and answer the same four queries.
void BM_BareFloor(benchmark::State& state) {
    // Converted before the loop, which keeps the cost of wide text out of the floor.
    const std::string utf8 = StringUtils::toUTF8String(payload());
    std::string queries[4];
    for (int i = 0; i < 4; ++i) queries[i] = StringUtils::toUTF8String(kQueries[i]);
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a private copy, so the same bytes serve every iteration.
        doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        for (const std::string& q : queries) {
            // Compiled inside the loop, so the floor includes compiling each XPath query. A query
            // without a match would yield an empty string, not null.
            const pugi::xpath_query query(q.c_str());
            benchmark::DoNotOptimize(query.evaluate_node(doc).node().child_value());
        }
    }
}

BENCHMARK(BM_ProcessMessageRoundTrip);
BENCHMARK(BM_ParserOnly);
BENCHMARK(BM_BareFloor);

}  // namespace

BENCHMARK_MAIN();
