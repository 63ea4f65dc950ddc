#pragma once

// The stand-in hub: it plays the container, the panel UI, the hub services
// and the sync engine for the module. It hands the module a HostContext,
// records every log line and every outgoing message, answers sends from a
// table of scripted replies, and feeds incoming messages in.
//
// The host callbacks carry no user pointer, so they reach the one active
// hub: constructing a hub makes it active, destroying it ends that, and a
// second hub cannot be active at the same time. Everything else may be used
// from many threads at once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "applet/HostRecords.h"
#include "host/HubRecords.h"
#include "host/ModuleLoader.h"
#include "host/Transcript.h"

namespace hub {

class StandInHub {
  public:
    // Drives the given entry points (by default the core linked into this
    // program). Throws std::logic_error when another hub is active.
    explicit StandInHub(ModuleEntryPoints module = inProcessModule());
    // Waits for the deliveries it started, then stops being active.
    ~StandInHub();
    StandInHub(const StandInHub&) = delete;
    StandInHub& operator=(const StandInHub&) = delete;

    static StandInHub* active();

    // The callback table given to the module. Its third and fourth pointers
    // point at the hub, so a test can see that the module kept them.
    const HostContext* context() const { return &context_; }
    const ModuleEntryPoints& module() const { return module_; }

    // --- Driving the module -------------------------------------------------

    // The init XML a hub passes: appletID Quillbay_BL, appletVersion 1.0, the
    // given instance id and folder, isHighDPI 0.
    static std::wstring defaultInitXml(const std::wstring& appletDir = L"",
                                       const std::wstring& instanceId = L"Quillbay_BL_1");
    int initialize(const std::wstring& initXml = defaultInitXml());
    int finalize(const std::wstring& argument = L"Quillbay_BL");

    // Gives the hub a fresh module in place of the one it drives (which is
    // finalized by then): it unloads the library and loads it again, or
    // starts a fresh in-process core. Entry points that are not complete,
    // with the reason in error, when the module cannot be loaded again.
    using ModuleReloader = std::function<ModuleEntryPoints(std::string& error)>;
    void setModuleReloader(ModuleReloader reloader);
    // The hub restarts the module: finalize, a fresh module, initialize.
    // The hub and its services (the preferences they store above all) stay
    // as they are. Without a reloader of its own the in-process core is
    // finalized and initialized again in place. The result of initialize,
    // or 0 with the reason in error when no fresh module could be had.
    int restartModule(const std::wstring& initXml, std::string& error);

    // Delivers a message through processMessage, calls the release function
    // the module stored and returns what happened. Messages scripted to
    // follow a send "right after" it are delivered before this returns.
    Delivered deliver(const MessageRecord& message);
    // The reply only, for a message as the container sends it.
    std::wstring deliver(const std::wstring& name, const std::wstring& payload = L"");
    // Delivers a record built by the caller (null pointers, short records).
    Delivered deliverRaw(const HostMessage* message);
    // Delivers on a thread of its own.
    std::future<Delivered> deliverAsync(MessageRecord message);
    // Delivers each message on a thread of its own, all released at once;
    // the results in the order of the messages.
    std::vector<Delivered> deliverConcurrently(const std::vector<MessageRecord>& messages);
    // Returns once every delivery the hub started on other threads is done
    // (those scheduled on a manual clock run when the clock gets there).
    void waitIdle();

    // --- Scripted replies ---------------------------------------------------

    using ScriptId = std::uint64_t;
    // Sends are matched against the table in the order of adding; the first
    // entry that matches and is not used up answers. Unmatched sends are
    // answered with an empty text.
    ScriptId script(ScriptedReply reply);
    ScriptId replyTo(const std::wstring& targetKind, const std::wstring& targetId,
                     const std::wstring& messageName, const std::wstring& text);
    ScriptId replyWith(const std::wstring& targetKind, const std::wstring& targetId,
                       const std::wstring& messageName, AnswerFunction answer);
    void removeScript(ScriptId id);
    void clearScript();
    void setReleaseMode(ReleaseMode mode);

    // --- Records --------------------------------------------------------------

    // Every event has a sequence number; mark() is the last one given out,
    // so records with seq > mark() happened after it was taken.
    std::uint64_t mark() const { return seq_.load(); }

    std::vector<SentMessage> sent() const;
    std::vector<SentMessage> sentNamed(const std::wstring& name) const;
    std::optional<SentMessage> findSent(const std::wstring& name) const;  // the first
    std::optional<SentMessage> lastSent(const std::wstring& name) const;
    std::size_t countSent(const std::wstring& name) const;

    std::vector<LogLine> logs() const;
    std::vector<LogLine> logsContaining(const std::wstring& text) const;
    std::optional<LogLine> findLog(const std::wstring& text) const;  // the first containing it
    bool hasLog(const std::wstring& text) const { return findLog(text).has_value(); }

    std::vector<Delivered> deliveries() const;

    // Misuses of the boundary seen by the hub (a release function called
    // twice or for a pointer it did not hand out, a record that is null...).
    std::vector<std::string> problems() const;
    // Replies handed to the module whose release function was not called yet.
    std::size_t unreleasedReplies() const;
    void clearRecords();

    // --- Printing -------------------------------------------------------------

    // Prints the conversation as it happens, log lines from minLogLevel on;
    // nullptr stops. Secrets are masked.
    void setTranscript(std::ostream* out, int minLogLevel = 0);
    // Payloads and replies printed up to this many characters (0: whole).
    void setPayloadLimit(std::size_t characters) { transcript_.setPayloadLimit(characters); }
    Transcript& transcript() { return transcript_; }
    std::string describe(const SentMessage& sent) { return transcript_.describe(sent); }
    std::string describe(const LogLine& line) { return transcript_.describe(line); }

    // The hub's label of the calling thread (1, 2, ... in order of first use).
    static int threadLabel();

  private:
    friend struct HubCallbacks;
    struct Lifeline;

    const wchar_t* onSend(const HostMessage* message, ReleaseFunction* releaseSlot);
    void onLog(int level, const wchar_t* product, const wchar_t* component, const wchar_t* tag3,
               const wchar_t* tag4, std::wstring text);
    bool onRelease(const wchar_t* reply);
    void onSentinelRelease();

    Delivered deliverRecord(const HostMessage* message, Origin origin);
    void deliverLater(const MessageRecord& message, Origin origin);
    void scheduleLater(const std::vector<LaterMessage>& later,
                       const std::shared_future<void>& sendReturned);
    void startWorker(std::function<void()> work);
    void problem(std::string text);
    int depth() const;

    ModuleEntryPoints module_;
    ModuleReloader reloader_;
    HostContext context_{};
    std::shared_ptr<Lifeline> lifeline_;
    Transcript transcript_;
    std::atomic<std::uint64_t> seq_{0};

    mutable std::mutex mutex_;
    std::vector<std::pair<ScriptId, ScriptedReply>> script_;
    ScriptId nextScriptId_ = 1;
    ReleaseMode releaseMode_ = ReleaseMode::kStoreReleaseFunction;
    std::vector<SentMessage> sent_;
    std::vector<LogLine> logs_;
    std::vector<Delivered> deliveries_;
    std::vector<std::string> problems_;
    // Reply buffers handed out with a release function, and which send they answered.
    std::map<const wchar_t*, std::size_t> outstanding_;
    // Reply buffers handed out without one; freed with the hub.
    std::vector<std::unique_ptr<wchar_t[]>> kept_;

    std::mutex workersMutex_;
    std::vector<std::thread> workers_;
};

}  // namespace hub
