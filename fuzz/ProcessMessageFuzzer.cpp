// Feeds processMessage the records that a host and its peers could send.
//
// An input is
//   byte 0   the sender (its value modulo the number of peers); with bit 7
//            set, a record of version 2 or later carries a null extra string
//   byte 1   the flags: bits 0-5 the record's six flag bytes, bit 6 a
//            shorter record (version 1 or 2, chosen by byte 0's bit 3),
//            bit 7 the phase (clear: before sign-in, set: signed in)
//   a line   the message name: a name the module routes, as it stands; a
//            single byte, which picks one of the routed names or an unknown
//            one; or any other text, sent as an unknown name
//   the rest the payload, as UTF-8 (a byte that is not UTF-8 is taken as the
//            character of its value)
//
// The module is initialised once, with the stand-in hub answering every
// send and a clock whose waits end at once, so an input is slow only when
// the module is. Before each input the panel is brought to the phase the
// input asks for: signed out, or signed in by a scripted sign-in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "applet/ProcessMessageManager.h"
#include "host/HubServices.h"
#include "host/StandInHub.h"
#include "host/SyncEngineJobs.h"
#include "host/TestEnvironment.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Clock.h"
#include "platform/FileShell.h"
#include "platform/ManualClock.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kSyncEngine = L"BRDL";
constexpr const wchar_t* kContainer = L"K4Container_BL";

// The sync engine, the container, the panel UI, another panel, and an
// applet the module does not know.
const wchar_t* const kSenders[] = {kSyncEngine, kContainer, L"Quillbay_UI", L"OtherPanel_BL",
                                   L"Unknown_Applet"};
constexpr std::size_t kSenderCount = sizeof kSenders / sizeof kSenders[0];

// Names a host may send that the module does not route.
const wchar_t* const kUnknownNames[] = {L"sync.out.notify.job.fileprogress", L"", L"NoSuchMessage"};

const std::wstring kPrivateClouds =
    L"<feature-response><feature-entry id=\"com.orvane.quib.wex.v1.tqePrivate\" "
    L"state=\"ENABLED\"><data>&lt;krt-response&gt;&lt;payload&gt;[{\"id\":\"c-1\",\"name\":"
    L"\"Team A\",\"etag\":\"e1\",\"private\":true}]&lt;/payload&gt;&lt;/krt-response&gt;</data>"
    L"</feature-entry></feature-response>";

// Bytes as UTF-8 where they are, else one character per byte.
std::wstring decodeLeniently(const std::uint8_t* data, std::size_t size) {
    std::wstring out;
    out.reserve(size);
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t lead = data[i];
        std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (data[i + k] & 0xC0) == 0x80;
            point = (point << 6) | (data[i + k] & 0x3F);
        }
        if (valid && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF) && point != 0) {
            out += static_cast<wchar_t>(point);
            i += length;
        } else {
            // The payload crosses as a C string: a zero would end it early.
            out += static_cast<wchar_t>(lead == 0 ? 0xFFFD : lead);
            ++i;
        }
    }
    return out;
}

class FuzzHost {
  public:
    FuzzHost() : clock_(true) {
        platform::setClock(&clock_);
        confineFolderMovesToTheHome();
        QuillbayBLMessageProcessor::ResetInstanceForTesting();
        hub_ = std::make_unique<hub::StandInHub>(hub::inProcessModule());
        scriptPeers();
        initXml_ = hub::StandInHub::defaultInitXml(StringUtils::fromUTF8String(home_.appletDir()));
        if (hub_->initialize(initXml_) != 1) {
            std::fprintf(stderr, "the module did not initialise\n");
            std::abort();
        }
        // The names the module routes, as its own registration holds them.
        HandlerTables& tables = handlerTables();
        std::shared_lock lock(tables.mutex);
        for (const auto& entry : tables.payloadHandlers) names_.push_back(entry.first);
        for (const auto& entry : tables.requestHandlers) names_.push_back(entry.first);
        std::sort(names_.begin(), names_.end());
    }

    // The module stops as a closing hub stops it, before the clock and the
    // home it uses go; the home's folder goes with it.
    ~FuzzHost() {
        hub_->waitIdle();
        hub_->finalize();
        hub_.reset();
        processorRegistry().destroyAll();
        platform::setClock(nullptr);
    }

    // A picker answer naming a real folder, then its confirmation, would move
    // the temporary sync folders out onto this machine: every folder outside
    // the temporary home is taken for a network drive, which the panel refuses.
    void confineFolderMovesToTheHome() {
        constexpr std::uint64_t kLocalFileSystem = 0xEF53;    // ext4
        constexpr std::uint64_t kNetworkFileSystem = 0x6969;  // NFS
        platform::setFileSystemTypeProbe([home = StringUtils::fromUTF8String(home_.path())](
                                             const std::wstring& path,
                                             platform::FileSystemType& type) {
            const bool inside =
                path.starts_with(home) && (path.size() == home.size() || path[home.size()] == L'/');
            type.magic = inside ? kLocalFileSystem : kNetworkFileSystem;
            return true;
        });
    }

    void run(const std::uint8_t* data, std::size_t size) {
        if (size < 2) return;
        const std::uint8_t senderByte = data[0];
        const std::uint8_t flags = data[1];
        const std::uint8_t* rest = data + 2;
        const std::uint8_t* end = data + size;
        const std::uint8_t* newline = std::find(rest, end, '\n');
        const std::wstring nameField = decodeLeniently(rest, newline - rest);
        const std::uint8_t* payloadStart = newline == end ? end : newline + 1;

        enterPhase((flags & 0x80) != 0);

        hub::MessageRecord message = hub::incomingMessage(
            pickName(nameField, rest, newline), decodeLeniently(payloadStart, end - payloadStart));
        message.senderId = kSenders[senderByte % kSenderCount];
        message.isAsync = flags & 0x01;
        message.secondFlag = (flags >> 1) & 0x01;
        message.dialogFlag = (flags >> 2) & 0x01;
        message.fourthFlag = (flags >> 3) & 0x01;
        message.fifthFlag = (flags >> 4) & 0x01;
        message.sixthFlag = (flags >> 5) & 0x01;
        if (flags & 0x40) message.version = (senderByte & 0x08) ? 2 : 1;
        if ((senderByte & 0x80) && message.version >= 2)
            message.nullFields |= hub::kFieldExtraString;
        hub_->deliver(message);
        hub_->waitIdle();
        checkBoundary();

        // An input that shut the panel down leaves nothing for the next
        // ones to reach: start it again.
        if (processor().isShuttingDown) restart();
        hub_->clearRecords();
    }

  private:
    QuillbayBLMessageProcessor& processor() { return *QuillbayBLMessageProcessor::GetInstance(); }

    std::wstring pickName(const std::wstring& field, const std::uint8_t* begin,
                          const std::uint8_t* end) const {
        if (std::binary_search(names_.begin(), names_.end(), field)) return field;
        if (end - begin == 1) {
            const std::size_t choice = *begin % (names_.size() + std::size(kUnknownNames));
            return choice < names_.size() ? names_[choice] : kUnknownNames[choice - names_.size()];
        }
        return field;
    }

    // Every peer answers at once; the sync engine's answers follow the
    // panel's requests as the engine sends them.
    void scriptPeers() {
        preferences_ = std::make_shared<hub::PreferenceService>();
        hub_->replyWith(L"Applet", L"K4Prefs_CoreExt", L"*",
                        [p = preferences_](const hub::SentMessage& s) { return p->answer(s); });
        hub_->replyTo(L"Applet", kContainer, L"GetUserProfileXml",
                      L"<profileData><AccountType>free</AccountType><Email>ann@example.com</Email>"
                      L"<UserID>user-1</UserID></profileData>");
        hub_->replyTo(L"Applet", kContainer, L"IsPanelHidden", L"false");
        hub_->replyTo(L"Applet", kContainer, L"IsPanelMasked", L"false");
        hub_->replyTo(L"Core", L"*", L"IsOnline", L"true");
        hub_->replyTo(L"Applet", L"K4Container_*", L"*", L"true");
        hub::scriptObserverAnswer(*hub_);
        hub::scriptJobAnswers(*hub_, hub::LaterMessage::When::kVirtualTime, 10);
    }

    static hub::MessageRecord fromEngine(const std::wstring& name, const std::wstring& payload) {
        return hub::engineMessage(name, payload);
    }

    void enterPhase(bool signedIn) {
        if (processor().isSignedIn == signedIn) return;
        if (signedIn) {
            hub_->deliver(L"brindleLaunched");
            hub_->deliver(L"UserContextData", kPrivateClouds);
            hub_->deliver(L"SignInComplete");
            hub_->deliver(fromEngine(L"sync.out.response.auth.grant",
                                     L"<message><status>success</status><bucketid>bucket-1"
                                     L"</bucketid><accesstoken>token</accesstoken></message>"));
        } else {
            hub_->deliver(L"SigningOut");
        }
        hub_->waitIdle();
        checkBoundary();
    }

    void restart() {
        std::string error;
        if (hub_->restartModule(initXml_, error) != 1) {
            std::fprintf(stderr, "the module did not start again: %s\n", error.c_str());
            std::abort();
        }
    }

    // A misuse of the boundary (a reply released twice, a record that does
    // not hold together) is a finding like a crash.
    void checkBoundary() {
        const std::vector<std::string> problems = hub_->problems();
        if (problems.empty()) return;
        for (const std::string& p : problems) std::fprintf(stderr, "hub saw: %s\n", p.c_str());
        std::abort();
    }

    hub::TemporaryHome home_;
    platform::ManualClock clock_;
    std::unique_ptr<hub::StandInHub> hub_;
    std::shared_ptr<hub::PreferenceService> preferences_;
    std::wstring initXml_;
    std::vector<std::wstring> names_;
};

FuzzHost* host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host = new FuzzHost();
    // libFuzzer ends a run through exit() and never returns to a caller that
    // could delete the host.
    std::atexit([] {
        delete host;
        host = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host->run(data, size);
    return 0;
}
