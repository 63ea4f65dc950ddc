#include "host/StandInHub.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <latch>
#include <pugixml.hpp>
#include <stdexcept>

#include "platform/ManualClock.h"
#include "utils/StringUtils.h"

namespace hub {

namespace {

// The hub the C callbacks reach, and how many callbacks are running in it,
// so that a hub is never destroyed under a callback. Never destroyed itself:
// a module may still log while the program exits.
struct ActiveHub {
    std::mutex mutex;
    std::condition_variable idle;
    StandInHub* hub = nullptr;
    int inFlight = 0;
};

ActiveHub& activeHub() {
    static ActiveHub* instance = new ActiveHub;
    return *instance;
}

class CallbackScope {
  public:
    CallbackScope() {
        ActiveHub& a = activeHub();
        std::lock_guard lock(a.mutex);
        hub_ = a.hub;
        if (hub_) ++a.inFlight;
    }
    ~CallbackScope() {
        if (!hub_) return;
        ActiveHub& a = activeHub();
        {
            std::lock_guard lock(a.mutex);
            --a.inFlight;
        }
        a.idle.notify_all();
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    StandInHub* hub() const { return hub_; }

  private:
    StandInHub* hub_ = nullptr;
};

// The deliveries in progress on this thread, innermost last; a message
// scripted to follow a send right away waits in the innermost one.
struct DeliveryFrame {
    StandInHub* hub;
    std::vector<MessageRecord> afterSend;
};
thread_local std::vector<DeliveryFrame*> tFrames;

std::wstring formatLog(const wchar_t* format, va_list args) {
    if (format == nullptr) return L"(null format)";
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0) return std::wstring(buffer.data(), static_cast<std::size_t>(n));
        // vswprintf gives -1 both for a short buffer and for a bad argument.
        if (buffer.size() >= (1u << 20)) return std::wstring(format) + L" (could not be formatted)";
        buffer.resize(buffer.size() * 4);
    }
}

std::wstring xmlEscape(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::wstring orEmpty(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

// Replaces each "{{name}}" of the later messages' payloads with the text of
// the first element "name" of the sent payload.
std::vector<LaterMessage> fillFromSent(std::vector<LaterMessage> later, const std::wstring& sent) {
    pugi::xml_document document;
    bool parsed = false;
    for (LaterMessage& l : later) {
        std::wstring& payload = l.message.payload;
        for (std::size_t open = payload.find(L"{{"); open != std::wstring::npos;
             open = payload.find(L"{{", open)) {
            const std::size_t close = payload.find(L"}}", open + 2);
            if (close == std::wstring::npos) break;
            if (!parsed) {
                const std::string utf8 = StringUtils::toUTF8String(sent);
                document.load_buffer(utf8.data(), utf8.size());
                parsed = true;
            }
            const std::string name =
                StringUtils::toUTF8String(payload.substr(open + 2, close - open - 2));
            std::wstring value;
            if (!name.empty()) {
                const pugi::xml_node found = document.find_node([&](pugi::xml_node n) {
                    return n.type() == pugi::node_element && name == n.name();
                });
                if (found) value = StringUtils::fromUTF8String(found.child_value());
            }
            payload.replace(open, close + 2 - open, value);
            open += value.size();
        }
    }
    return later;
}

}  // namespace

// The C callbacks handed to the module.
struct HubCallbacks {
    static const wchar_t* send(const HostMessage* message, ReleaseFunction* releaseSlot) {
        CallbackScope scope;
        if (!scope.hub()) return nullptr;
        return scope.hub()->onSend(message, releaseSlot);
    }

    static void log(std::int32_t level, const wchar_t* product, const wchar_t* component,
                    const wchar_t* tag3, const wchar_t* tag4, const wchar_t* format, ...) {
        CallbackScope scope;
        if (!scope.hub()) return;
        va_list args;
        va_start(args, format);
        std::wstring text = formatLog(format, args);
        va_end(args);
        scope.hub()->onLog(level, product, component, tag3, tag4, std::move(text));
    }

    static bool release(const wchar_t* reply) {
        CallbackScope scope;
        if (!scope.hub()) return false;
        return scope.hub()->onRelease(reply);
    }

    // What the hub puts in processMessage's release slot, to see whether the
    // module touched it. Nobody should ever call it.
    static bool sentinel(const wchar_t*) {
        CallbackScope scope;
        if (scope.hub()) scope.hub()->onSentinelRelease();
        return false;
    }
};

struct StandInHub::Lifeline {
    std::mutex mutex;
    std::condition_variable idle;
    StandInHub* hub = nullptr;
    int inFlight = 0;

    StandInHub* enter() {
        std::lock_guard lock(mutex);
        if (hub) ++inFlight;
        return hub;
    }
    void leave() {
        {
            std::lock_guard lock(mutex);
            --inFlight;
        }
        idle.notify_all();
    }
    void close() {
        std::unique_lock lock(mutex);
        hub = nullptr;
        idle.wait(lock, [this] { return inFlight == 0; });
    }
};

StandInHub::StandInHub(ModuleEntryPoints module)
    : module_(module), lifeline_(std::make_shared<Lifeline>()) {
    lifeline_->hub = this;
    context_.firstField = 1;
    context_.sendCallback = &HubCallbacks::send;
    context_.logCallback = &HubCallbacks::log;
    context_.extra1 = this;
    context_.extra2 = &context_;
    ActiveHub& a = activeHub();
    std::lock_guard lock(a.mutex);
    if (a.hub) throw std::logic_error("another stand-in hub is active");
    a.hub = this;
}

StandInHub::~StandInHub() {
    // Deliveries scheduled on a manual clock are dropped from here on; those
    // on threads of ours finish.
    lifeline_->close();
    waitIdle();
    {
        ActiveHub& a = activeHub();
        std::unique_lock lock(a.mutex);
        a.hub = nullptr;
        a.idle.wait(lock, [&] { return a.inFlight == 0; });
    }
    for (auto& [buffer, index] : outstanding_) delete[] buffer;
}

StandInHub* StandInHub::active() {
    ActiveHub& a = activeHub();
    std::lock_guard lock(a.mutex);
    return a.hub;
}

int StandInHub::threadLabel() {
    static std::atomic<int> next{0};
    thread_local const int label = ++next;
    return label;
}

int StandInHub::depth() const {
    int d = 0;
    for (const DeliveryFrame* f : tFrames) {
        if (f->hub == this) ++d;
    }
    return d;
}

void StandInHub::problem(std::string text) {
    // Problems are printed too: they may quote a log line or a name.
    text = printable(transcript_.mask(StringUtils::fromUTF8String(text)));
    transcript_.line("!! " + text);
    std::lock_guard lock(mutex_);
    problems_.push_back(std::move(text));
}

// --- Driving the module -----------------------------------------------------

std::wstring StandInHub::defaultInitXml(const std::wstring& appletDir,
                                        const std::wstring& instanceId) {
    return L"<CommandLineArguments><appletID>Quillbay_BL</appletID><appletVersion>1.0</"
           L"appletVersion>"
           L"<appletInstanceID>" +
           xmlEscape(instanceId) + L"</appletInstanceID><appletDIR>" + xmlEscape(appletDir) +
           L"</appletDIR><isHighDPI>0</isHighDPI></CommandLineArguments>";
}

int StandInHub::initialize(const std::wstring& initXml) {
    transcript_.line(">> initialize " + printable(transcript_.mask(initXml)));
    if (!module_.initialize) {
        problem("the module has no initialize");
        return 0;
    }
    const int result = module_.initialize(initXml.c_str(), &context_);
    transcript_.line("<< " + std::to_string(result));
    return result;
}

int StandInHub::finalize(const std::wstring& argument) {
    transcript_.line(">> finalize " + printable(transcript_.mask(argument)));
    if (!module_.finalize) {
        problem("the module has no finalize");
        return 0;
    }
    const int result = module_.finalize(argument.c_str());
    transcript_.line("<< " + std::to_string(result));
    return result;
}

void StandInHub::setModuleReloader(ModuleReloader reloader) { reloader_ = std::move(reloader); }

int StandInHub::restartModule(const std::wstring& initXml, std::string& error) {
    // Nothing may still be inside the old module when it goes.
    waitIdle();
    finalize();
    ModuleEntryPoints fresh;
    if (reloader_) {
        fresh = reloader_(error);
    } else if (module_.initialize == inProcessModule().initialize) {
        // The core stays linked in, as a library stays loaded after dlclose:
        // the module itself must start the new session afresh.
        fresh = inProcessModule();
    } else {
        error = "no way to load this module again";
    }
    if (!fresh.complete()) {
        if (error.empty()) error = "the module did not load again";
        problem("restart: " + error);
        return 0;
    }
    module_ = fresh;
    transcript_.line("== module restarted");
    return initialize(initXml);
}

Delivered StandInHub::deliver(const MessageRecord& message) {
    const HostMessage record = pointInto(message);
    return deliverRecord(&record, Origin::kDirect);
}

std::wstring StandInHub::deliver(const std::wstring& name, const std::wstring& payload) {
    return deliver(incomingMessage(name, payload)).reply;
}

Delivered StandInHub::deliverRaw(const HostMessage* message) {
    return deliverRecord(message, Origin::kDirect);
}

Delivered StandInHub::deliverRecord(const HostMessage* message, Origin origin) {
    Delivered d;
    d.seq = ++seq_;
    d.thread = threadLabel();
    d.origin = origin;
    if (message) {
        d.message = MessageRecord::copyByVersion(*message);
    } else {
        d.message.nullFields = ~0u;
    }
    transcript_.learnSecrets(d.message.payload);
    if (message) {
        transcript_.incoming(d.message, origin, d.thread, depth() + 1);
    } else {
        transcript_.line(">> (null record)");
    }
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        index = deliveries_.size();
        deliveries_.push_back(d);
    }
    if (!module_.processMessage) {
        problem("the module has no processMessage");
        return d;
    }

    DeliveryFrame frame{this, {}};
    tFrames.push_back(&frame);
    ReleaseFunction slot = &HubCallbacks::sentinel;
    const wchar_t* reply = module_.processMessage(message, &slot);
    d.replyWasNull = reply == nullptr;
    if (reply) d.reply = reply;
    if (slot == &HubCallbacks::sentinel) {
        d.releaseSlot = ReleaseSlot::kUntouched;
    } else if (slot == nullptr) {
        d.releaseSlot = ReleaseSlot::kCleared;
    } else {
        // The reply was copied above; only now may the module free it.
        d.releaseSlot = ReleaseSlot::kStored;
        d.releaseResult = slot(reply);
    }
    tFrames.pop_back();
    d.endSeq = ++seq_;
    {
        std::lock_guard lock(mutex_);
        if (index < deliveries_.size() && deliveries_[index].seq == d.seq) deliveries_[index] = d;
    }
    transcript_.learnSecrets(d.reply);
    transcript_.delivered(d, depth() + 1);

    for (const MessageRecord& next : frame.afterSend) deliverLater(next, Origin::kAfterSend);
    return d;
}

void StandInHub::deliverLater(const MessageRecord& message, Origin origin) {
    const HostMessage record = pointInto(message);
    deliverRecord(&record, origin);
}

std::future<Delivered> StandInHub::deliverAsync(MessageRecord message) {
    return std::async(std::launch::async, [this, m = std::move(message)] { return deliver(m); });
}

std::vector<Delivered> StandInHub::deliverConcurrently(const std::vector<MessageRecord>& messages) {
    std::vector<Delivered> results(messages.size());
    std::latch start(static_cast<std::ptrdiff_t>(messages.size()));
    std::vector<std::thread> threads;
    threads.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = deliver(messages[i]);
        });
    }
    for (std::thread& t : threads) t.join();
    return results;
}

void StandInHub::startWorker(std::function<void()> work) {
    std::lock_guard lock(workersMutex_);
    workers_.emplace_back(std::move(work));
}

void StandInHub::waitIdle() {
    for (;;) {
        std::vector<std::thread> batch;
        {
            std::lock_guard lock(workersMutex_);
            batch.swap(workers_);
        }
        if (batch.empty()) return;
        for (std::thread& t : batch) t.join();
    }
}

void StandInHub::scheduleLater(const std::vector<LaterMessage>& later,
                               const std::shared_future<void>& sendReturned) {
    for (const LaterMessage& l : later) {
        switch (l.when) {
            case LaterMessage::When::kAfterSend:
                if (!tFrames.empty() && tFrames.back()->hub == this) {
                    tFrames.back()->afterSend.push_back(l.message);
                } else {
                    // Sent from a thread the hub is not delivering on: deliver
                    // from another thread once the send has returned.
                    startWorker([this, m = l.message, sendReturned] {
                        sendReturned.wait();
                        deliverLater(m, Origin::kAfterSend);
                    });
                }
                break;
            case LaterMessage::When::kRealDelay:
                startWorker([this, m = l.message, delay = l.delayMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    deliverLater(m, Origin::kDelayed);
                });
                break;
            case LaterMessage::When::kVirtualTime:
                if (auto* manual = dynamic_cast<platform::ManualClock*>(&platform::clock())) {
                    std::weak_ptr<Lifeline> weak = lifeline_;
                    manual->schedule(l.delayMs, [weak, m = l.message] {
                        std::shared_ptr<Lifeline> life = weak.lock();
                        if (!life) return;
                        if (StandInHub* h = life->enter()) {
                            h->deliverLater(m, Origin::kVirtual);
                            life->leave();
                        }
                    });
                } else {
                    problem("no manual clock installed: " + printable(l.message.messageName) +
                            " is delivered after a real delay instead");
                    startWorker([this, m = l.message, delay = l.delayMs] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                        deliverLater(m, Origin::kDelayed);
                    });
                }
                break;
        }
    }
}

// --- The callbacks ----------------------------------------------------------

const wchar_t* StandInHub::onSend(const HostMessage* message, ReleaseFunction* releaseSlot) {
    if (message == nullptr) {
        problem("the send callback was called with a null record");
        return nullptr;
    }
    std::promise<void> returned;
    std::shared_future<void> sendReturned = returned.get_future().share();
    // Set on every way out, so a delivery waiting for this send never hangs.
    struct Signal {
        std::promise<void>& p;
        ~Signal() { p.set_value(); }
    } signal{returned};

    SentMessage s;
    s.seq = ++seq_;
    s.thread = threadLabel();
    s.record = MessageRecord::copyOf(*message);
    if (releaseSlot == nullptr)
        problem("send of " + printable(s.record.messageName) + " without a release slot");
    transcript_.learnSecrets(s.record.payload);
    transcript_.sent(s, depth());

    std::optional<ScriptedReply> rule;
    ReleaseMode mode;
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, r] : script_) {
            if (r.times != 0 && r.matches(s.record)) {
                if (r.times > 0) --r.times;
                rule = r;
                break;
            }
        }
        mode = releaseMode_;
        index = sent_.size();
        sent_.push_back(s);
    }

    std::optional<std::wstring> answer = std::wstring();
    if (rule) {
        if (rule->answer) {
            try {
                answer = rule->answer(s);
            } catch (const std::exception& e) {
                problem(std::string("a reply function threw: ") + e.what());
                answer = std::nullopt;
            } catch (...) {
                problem("a reply function threw");
                answer = std::nullopt;
            }
        } else if (rule->answerNull) {
            answer = std::nullopt;
        } else {
            answer = rule->text;
        }
    }
    s.answeredNull = !answer.has_value();
    if (answer) s.reply = *answer;
    transcript_.learnSecrets(s.reply);

    const wchar_t* buffer = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (answer) {
            auto copy = std::make_unique<wchar_t[]>(answer->size() + 1);
            std::wmemcpy(copy.get(), answer->c_str(), answer->size() + 1);
            buffer = copy.get();
            if (mode == ReleaseMode::kStoreReleaseFunction && releaseSlot) {
                outstanding_[buffer] = index;
                copy.release();
                *releaseSlot = &HubCallbacks::release;
                s.releaseStored = true;
            } else {
                kept_.push_back(std::move(copy));
            }
        }
        if (index < sent_.size() && sent_[index].seq == s.seq) {
            sent_[index].answeredNull = s.answeredNull;
            sent_[index].reply = s.reply;
            sent_[index].releaseStored = s.releaseStored;
        }
    }
    transcript_.answered(s, depth());
    if (rule && !rule->later.empty())
        scheduleLater(fillFromSent(rule->later, s.record.payload), sendReturned);
    return buffer;
}

void StandInHub::onLog(int level, const wchar_t* product, const wchar_t* component,
                       const wchar_t* tag3, const wchar_t* tag4, std::wstring text) {
    LogLine line;
    line.seq = ++seq_;
    line.thread = threadLabel();
    line.level = level;
    line.product = orEmpty(product);
    line.component = orEmpty(component);
    line.tag3 = orEmpty(tag3);
    line.tag4 = orEmpty(tag4);
    line.text = std::move(text);
    if (!product || !component || !tag3 || !tag4)
        problem("a log line with a null tag: " + printable(line.text));
    transcript_.log(line, depth());
    std::lock_guard lock(mutex_);
    logs_.push_back(std::move(line));
}

bool StandInHub::onRelease(const wchar_t* reply) {
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        auto it = outstanding_.find(reply);
        if (it != outstanding_.end()) {
            index = it->second;
            outstanding_.erase(it);
            if (index < sent_.size()) ++sent_[index].releaseCalls;
            auto* buffer = const_cast<wchar_t*>(reply);
            // Whoever reads the reply after releasing it sees this, not the text.
            std::wmemset(buffer, L'#', std::wcslen(buffer));
            delete[] buffer;
            return true;
        }
    }
    problem("a release function call for a reply the hub does not own (released twice?)");
    return false;
}

void StandInHub::onSentinelRelease() {
    problem("the module called the release slot's initial value");
}

// --- Scripted replies -------------------------------------------------------

StandInHub::ScriptId StandInHub::script(ScriptedReply reply) {
    for (const LaterMessage& l : reply.later) transcript_.learnSecrets(l.message.payload);
    transcript_.learnSecrets(reply.text);
    std::lock_guard lock(mutex_);
    const ScriptId id = nextScriptId_++;
    script_.emplace_back(id, std::move(reply));
    return id;
}

StandInHub::ScriptId StandInHub::replyTo(const std::wstring& targetKind,
                                         const std::wstring& targetId,
                                         const std::wstring& messageName,
                                         const std::wstring& text) {
    ScriptedReply r;
    r.targetKind = targetKind;
    r.targetId = targetId;
    r.messageName = messageName;
    r.text = text;
    return script(std::move(r));
}

StandInHub::ScriptId StandInHub::replyWith(const std::wstring& targetKind,
                                           const std::wstring& targetId,
                                           const std::wstring& messageName, AnswerFunction answer) {
    ScriptedReply r;
    r.targetKind = targetKind;
    r.targetId = targetId;
    r.messageName = messageName;
    r.answer = std::move(answer);
    return script(std::move(r));
}

void StandInHub::removeScript(ScriptId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(script_, [id](const auto& entry) { return entry.first == id; });
}

void StandInHub::clearScript() {
    std::lock_guard lock(mutex_);
    script_.clear();
}

void StandInHub::setReleaseMode(ReleaseMode mode) {
    std::lock_guard lock(mutex_);
    releaseMode_ = mode;
}

// --- Records ------------------------------------------------------------------

std::vector<SentMessage> StandInHub::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<SentMessage> StandInHub::sentNamed(const std::wstring& name) const {
    std::vector<SentMessage> out;
    std::lock_guard lock(mutex_);
    for (const SentMessage& s : sent_) {
        if (s.record.messageName == name) out.push_back(s);
    }
    return out;
}

std::optional<SentMessage> StandInHub::findSent(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    for (const SentMessage& s : sent_) {
        if (s.record.messageName == name) return s;
    }
    return std::nullopt;
}

std::optional<SentMessage> StandInHub::lastSent(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
        if (it->record.messageName == name) return *it;
    }
    return std::nullopt;
}

std::size_t StandInHub::countSent(const std::wstring& name) const { return sentNamed(name).size(); }

std::vector<LogLine> StandInHub::logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
}

std::vector<LogLine> StandInHub::logsContaining(const std::wstring& text) const {
    std::vector<LogLine> out;
    std::lock_guard lock(mutex_);
    for (const LogLine& l : logs_) {
        if (l.text.find(text) != std::wstring::npos) out.push_back(l);
    }
    return out;
}

std::optional<LogLine> StandInHub::findLog(const std::wstring& text) const {
    std::lock_guard lock(mutex_);
    for (const LogLine& l : logs_) {
        if (l.text.find(text) != std::wstring::npos) return l;
    }
    return std::nullopt;
}

std::vector<Delivered> StandInHub::deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

std::vector<std::string> StandInHub::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

std::size_t StandInHub::unreleasedReplies() const {
    std::lock_guard lock(mutex_);
    return outstanding_.size();
}

void StandInHub::clearRecords() {
    std::lock_guard lock(mutex_);
    sent_.clear();
    logs_.clear();
    deliveries_.clear();
    problems_.clear();
    // Replies still out keep their buffers but no longer count against a record.
    for (auto& entry : outstanding_) entry.second = static_cast<std::size_t>(-1);
}

void StandInHub::setTranscript(std::ostream* out, int minLogLevel) {
    transcript_.setOutput(out, minLogLevel);
}

}  // namespace hub
