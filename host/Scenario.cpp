#include "host/Scenario.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/DatabasePrinter.h"
#include "host/HubServices.h"
#include "host/StandInHub.h"
#include "platform/ManualClock.h"
#include "utils/StringUtils.h"

namespace hub {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The first word and the rest of the line, both trimmed.
std::pair<std::string, std::string> splitWord(const std::string& s) {
    const std::string t = trim(s);
    const auto space = t.find_first_of(" \t");
    if (space == std::string::npos) return {t, {}};
    return {t.substr(0, space), trim(t.substr(space))};
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w == "\"\"" ? std::string() : w);
    return out;
}

std::wstring wide(const std::string& s) { return StringUtils::fromUTF8String(s); }

bool parseNumber(const std::string& s, std::int64_t& out) {
    if (s.empty()) return false;
    std::size_t used = 0;
    try {
        out = std::stoll(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size();
}

bool isHeredoc(const std::string& value, std::string& tag) {
    if (value.size() < 3 || value.compare(0, 2, "<<") != 0) return false;
    tag = value.substr(2);
    return std::all_of(tag.begin(), tag.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

const char* slotName(ReleaseSlot slot) {
    switch (slot) {
        case ReleaseSlot::kUntouched:
            return "untouched";
        case ReleaseSlot::kCleared:
            return "null";
        case ReleaseSlot::kStored:
            return "stored";
    }
    return "";
}

}  // namespace

class ScenarioParser {
  public:
    ScenarioParser(const std::string& text, const std::string& name) : name_(name) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
        }
    }

    bool parse(Scenario& out) {
        out.name_ = name_;
        std::string line;
        while (next(line)) {
            auto [keyword, rest] = splitWord(line);
            if (keyword == "log-level") {
                std::int64_t level;
                if (!parseNumber(rest, level)) return fail("log-level needs a number");
                out.logLevel_ = static_cast<int>(level);
            } else if (keyword == "payload-limit") {
                std::int64_t limit;
                if (!parseNumber(rest, limit) || limit < 0)
                    return fail("payload-limit needs a number");
                out.payloadLimit_ = static_cast<std::size_t>(limit);
            } else if (keyword == "initialize" || keyword == "finalize" || keyword == "restart") {
                // The init XML or the finalize argument, when the line gives one.
                using Kind = ScenarioStep::Kind;
                const Kind kind = keyword == "initialize" ? Kind::kInitialize
                                  : keyword == "finalize" ? Kind::kFinalize
                                                          : Kind::kRestart;
                ScenarioStep step = begin(kind, line);
                if (!rest.empty()) {
                    std::wstring text;
                    if (!value(rest, text)) return false;
                    step.text = text;
                }
                out.steps_.push_back(std::move(step));
            } else if (keyword == "print-database") {
                ScenarioStep step = begin(ScenarioStep::Kind::kPrintDatabase, line);
                if (!rest.empty()) {
                    std::wstring path;
                    if (!value(rest, path)) return false;
                    step.text = path;
                }
                out.steps_.push_back(std::move(step));
            } else if (keyword == "message") {
                if (rest.empty()) return fail("message needs a name");
                ScenarioStep step = begin(ScenarioStep::Kind::kMessage, line);
                step.message = incomingMessage(wide(rest));
                if (!messageBlock(step.message, &step.expectations)) return false;
                out.steps_.push_back(std::move(step));
            } else if (keyword == "reply") {
                ScenarioStep step = begin(ScenarioStep::Kind::kReply, line);
                const std::vector<std::string> w = words(rest);
                if (w.size() != 3)
                    return fail(
                        "reply needs a target kind, a target id and a message name (* for any)");
                step.reply.targetKind = wide(w[0]);
                step.reply.targetId = wide(w[1]);
                step.reply.messageName = wide(w[2]);
                if (!replyBlock(step.reply)) return false;
                out.steps_.push_back(std::move(step));
            } else if (keyword == "advance" || keyword == "wait") {
                ScenarioStep step = begin(
                    keyword == "advance" ? ScenarioStep::Kind::kAdvance : ScenarioStep::Kind::kWait,
                    line);
                if (keyword == "advance" || !rest.empty()) {
                    if (!parseNumber(rest, step.ms) || step.ms < 0)
                        return fail(keyword + " needs milliseconds");
                }
                out.steps_.push_back(std::move(step));
            } else if (keyword == "expect") {
                if (out.steps_.empty() || out.steps_.back().kind == ScenarioStep::Kind::kReply) {
                    return fail(
                        "an expect line must follow the step it checks (initialize, message, "
                        "finalize, restart, "
                        "advance or wait)");
                }
                Expectation e;
                if (!expectation(rest, line, e)) return false;
                out.steps_.back().expectations.push_back(std::move(e));
            } else {
                return fail("unknown statement \"" + keyword + "\"");
            }
        }
        return true;
    }

    const std::string& error() const { return error_; }

  private:
    // The next line that is not blank or a comment, trimmed.
    bool next(std::string& line) {
        while (pos_ < lines_.size()) {
            line = trim(lines_[pos_++]);
            if (!line.empty() && line[0] != '#') return true;
        }
        return false;
    }

    int lineNumber() const { return static_cast<int>(pos_); }

    bool fail(const std::string& why) {
        error_ = name_ + ":" + std::to_string(lineNumber()) + ": " + why;
        return false;
    }

    ScenarioStep begin(ScenarioStep::Kind kind, const std::string& line) {
        ScenarioStep step;
        step.kind = kind;
        step.line = lineNumber();
        step.source = line;
        return step;
    }

    // A value: the rest of the line, "" for empty, or <<TAG and the lines
    // up to TAG (their common indentation removed).
    bool value(const std::string& rest, std::wstring& out) {
        std::string tag;
        if (rest == "\"\"") {
            out.clear();
        } else if (isHeredoc(rest, tag)) {
            const int start = lineNumber();
            std::vector<std::string> body;
            for (;;) {
                if (pos_ >= lines_.size()) {
                    error_ = name_ + ":" + std::to_string(start) + ": no line " + tag +
                             " ends this text";
                    return false;
                }
                const std::string& raw = lines_[pos_++];
                if (trim(raw) == tag) break;
                body.push_back(raw);
            }
            std::size_t indent = std::string::npos;
            for (const std::string& l : body) {
                const auto first = l.find_first_not_of(" \t");
                if (first != std::string::npos) indent = std::min(indent, first);
            }
            std::string joined;
            for (std::size_t i = 0; i < body.size(); ++i) {
                if (i) joined += '\n';
                joined += body[i].size() > indent ? body[i].substr(indent) : trim(body[i]);
            }
            out = wide(joined);
        } else {
            out = wide(rest);
        }
        expandScenarioDir(out);
        return true;
    }

    // "${SCENARIO_DIR}" stands for the folder of the scenario file, so a
    // scripted reply can name a file bundled beside it.
    void expandScenarioDir(std::wstring& text) const {
        static const std::wstring kToken = L"${SCENARIO_DIR}";
        if (text.find(kToken) == std::wstring::npos) return;
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(name_, ec).parent_path();
        StringUtils::replaceAll(text, kToken, wide(dir.lexically_normal().string()));
    }

    bool flags(const std::string& rest, MessageRecord& m) {
        m.isAsync = m.secondFlag = m.dialogFlag = m.fourthFlag = m.fifthFlag = m.sixthFlag = 0;
        for (const std::string& f : words(rest)) {
            if (f == "async") {
                m.isAsync = 1;
            } else if (f == "second") {
                m.secondFlag = 1;
            } else if (f == "dialog") {
                m.dialogFlag = 1;
            } else if (f == "fourth") {
                m.fourthFlag = 1;
            } else if (f == "fifth") {
                m.fifthFlag = 1;
            } else if (f == "sixth") {
                m.sixthFlag = 1;
            } else if (f != "none") {
                return fail("unknown flag \"" + f +
                            "\" (async second dialog fourth fifth sixth none)");
            }
        }
        return true;
    }

    // The lines of a message up to "end"; expectations only for a message
    // delivered as a step.
    bool messageBlock(MessageRecord& m, std::vector<Expectation>* expectations) {
        const int start = lineNumber();
        std::string line;
        while (next(line)) {
            auto [keyword, rest] = splitWord(line);
            const std::vector<std::string> w = words(rest);
            if (keyword == "end") return true;
            if (keyword == "from") {
                if (w.empty() || w.size() > 3) return fail("from ID [VERSION [INSTANCE]]");
                m.senderId = wide(w[0]);
                m.senderVersion = w.size() > 1 ? wide(w[1]) : L"";
                m.senderInstanceId = w.size() > 2 ? wide(w[2]) : L"";
            } else if (keyword == "to") {
                if (w.size() < 2 || w.size() > 4) return fail("to KIND ID [VERSION [INSTANCE]]");
                m.targetKind = wide(w[0]);
                m.targetId = wide(w[1]);
                m.targetVersion = w.size() > 2 ? wide(w[2]) : L"";
                m.targetInstanceId = w.size() > 3 ? wide(w[3]) : L"";
            } else if (keyword == "version") {
                std::int64_t v;
                if (!parseNumber(rest, v)) return fail("version needs a number");
                m.version = static_cast<std::int32_t>(v);
            } else if (keyword == "flags") {
                if (!flags(rest, m)) return false;
            } else if (keyword == "extra") {
                if (!value(rest, m.extraString)) return false;
            } else if (keyword == "payload") {
                if (!value(rest, m.payload)) return false;
            } else if (keyword == "null") {
                if (w.empty()) return fail("null needs field names");
                for (const std::string& f : w) {
                    const unsigned field = fieldFromName(f);
                    if (!field) return fail("unknown field \"" + f + "\"");
                    m.nullFields |= field;
                }
            } else if (keyword == "expect" && expectations) {
                Expectation e;
                if (!expectation(rest, line, e)) return false;
                expectations->push_back(std::move(e));
            } else {
                return fail("unknown line \"" + keyword + "\" in a message (missing end?)");
            }
        }
        error_ = name_ + ":" + std::to_string(start) + ": the message has no end";
        return false;
    }

    bool replyBlock(ScriptedReply& r) {
        const int start = lineNumber();
        std::string line;
        while (next(line)) {
            auto [keyword, rest] = splitWord(line);
            const std::vector<std::string> w = words(rest);
            if (keyword == "end") return true;
            if (keyword == "text") {
                if (!value(rest, r.text)) return false;
            } else if (keyword == "payload-contains") {
                if (!value(rest, r.payloadContains)) return false;
            } else if (keyword == "null") {
                r.answerNull = true;
            } else if (keyword == "play") {
                auto [service, argument] = splitWord(rest);
                std::wstring expanded;
                if (!value(argument, expanded)) return false;
                std::string why;
                r.answer = serviceNamed(service, expanded, why);
                if (!r.answer) return fail(why);
            } else if (keyword == "times") {
                std::int64_t n;
                if (!parseNumber(rest, n) || n < 1) return fail("times needs a positive number");
                r.times = static_cast<int>(n);
            } else if (keyword == "later") {
                LaterMessage later;
                std::size_t nameAt = 1;
                if (w.size() >= 2 && w[0] == "now") {
                    later.when = LaterMessage::When::kAfterSend;
                } else if (w.size() >= 3 && (w[0] == "after" || w[0] == "at")) {
                    later.when = w[0] == "after" ? LaterMessage::When::kRealDelay
                                                 : LaterMessage::When::kVirtualTime;
                    if (!parseNumber(w[1], later.delayMs) || later.delayMs < 0)
                        return fail("later needs milliseconds");
                    nameAt = 2;
                } else {
                    return fail("later now NAME | later after MS NAME | later at MS NAME");
                }
                if (w.size() != nameAt + 1) return fail("later: one message name");
                later.message = incomingMessage(wide(w[nameAt]));
                if (!messageBlock(later.message, nullptr)) return false;
                r.later.push_back(std::move(later));
            } else {
                return fail("unknown line \"" + keyword + "\" in a reply (missing end?)");
            }
        }
        error_ = name_ + ":" + std::to_string(start) + ": the reply has no end";
        return false;
    }

    bool expectation(const std::string& rest, const std::string& line, Expectation& e) {
        e.line = lineNumber();
        e.source = line;
        auto [what, arg] = splitWord(rest);
        using K = Expectation::Kind;
        if (what == "reply" || what == "reply-contains" || what == "log" || what == "not-log") {
            e.kind = what == "reply"            ? K::kReply
                     : what == "reply-contains" ? K::kReplyContains
                     : what == "log"            ? K::kLog
                                                : K::kNotLog;
            if (arg.empty() && e.kind != K::kReply) return fail("expect " + what + " needs a text");
            return value(arg, e.text);
        }
        if (what == "log-level") {
            auto [level, text] = splitWord(arg);
            std::int64_t n;
            if (!parseNumber(level, n) || text.empty()) return fail("expect log-level N TEXT");
            e.kind = K::kLogLevel;
            e.level = static_cast<int>(n);
            return value(text, e.text);
        }
        if (what == "sent" || what == "not-sent") {
            const std::vector<std::string> w = words(arg);
            if (w.empty() || w.size() > 3) return fail("expect " + what + " NAME [KIND [ID]]");
            e.kind = what == "sent" ? K::kSent : K::kNotSent;
            e.text = wide(w[0]);
            if (w.size() > 1) e.targetKind = wide(w[1]);
            if (w.size() > 2) e.targetId = wide(w[2]);
            return true;
        }
        if (what == "sent-payload") {
            auto [name, text] = splitWord(arg);
            if (name.empty() || text.empty()) return fail("expect sent-payload NAME TEXT");
            e.kind = K::kSentPayload;
            e.text = wide(name);
            return value(text, e.payloadText);
        }
        if (what == "release") {
            e.kind = K::kRelease;
            if (arg == "stored") {
                e.slot = ReleaseSlot::kStored;
            } else if (arg == "null") {
                e.slot = ReleaseSlot::kCleared;
            } else if (arg == "untouched") {
                e.slot = ReleaseSlot::kUntouched;
            } else {
                return fail("expect release stored|null|untouched");
            }
            return true;
        }
        return fail("unknown expectation \"" + what + "\"");
    }

    std::string name_;
    std::vector<std::string> lines_;
    std::size_t pos_ = 0;
    std::string error_;
};

std::optional<Scenario> Scenario::parse(const std::string& text, const std::string& name,
                                        std::string& error) {
    ScenarioParser parser(text, name);
    Scenario scenario;
    if (!parser.parse(scenario)) {
        error = parser.error();
        return std::nullopt;
    }
    return scenario;
}

std::optional<Scenario> Scenario::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path, error);
}

namespace {

struct StepResult {
    bool hasReply = false;
    bool replyWasNull = false;
    std::wstring reply;
    std::optional<ReleaseSlot> slot;
};

bool targetMatches(const std::wstring& wanted, const std::wstring& actual) {
    return wanted.empty() || wanted == L"*" || wanted == actual;
}

bool check(const Expectation& e, StandInHub& hub, std::uint64_t mark, const StepResult& r,
           std::string& why) {
    using K = Expectation::Kind;
    auto shown = [&](const std::wstring& s) {
        return "\"" + printable(hub.transcript().mask(s)) + "\"";
    };
    switch (e.kind) {
        case K::kReply:
        case K::kReplyContains: {
            if (!r.hasReply) {
                why = "this step has no reply";
                return false;
            }
            if (r.replyWasNull) {
                why = "the reply was a null pointer";
                return false;
            }
            const bool ok = e.kind == K::kReply ? r.reply == e.text
                                                : r.reply.find(e.text) != std::wstring::npos;
            if (!ok) why = "the reply was " + shown(r.reply);
            return ok;
        }
        case K::kSent:
        case K::kNotSent: {
            bool found = false;
            std::vector<std::string> others;
            for (const SentMessage& s : hub.sent()) {
                if (s.seq <= mark) continue;
                if (s.record.messageName == e.text &&
                    targetMatches(e.targetKind, s.record.targetKind) &&
                    targetMatches(e.targetId, s.record.targetId)) {
                    found = true;
                } else {
                    others.push_back(printable(s.record.targetKind + L" " + s.record.targetId +
                                               L" " + s.record.messageName));
                }
            }
            if (e.kind == K::kSent && !found) {
                why = "not sent during this step";
                if (!others.empty()) {
                    why += "; sent were:";
                    for (const std::string& o : others) why += " [" + o + "]";
                }
            }
            if (e.kind == K::kNotSent && found) why = "it was sent";
            return e.kind == K::kSent ? found : !found;
        }
        case K::kSentPayload: {
            std::size_t named = 0;
            for (const SentMessage& s : hub.sent()) {
                if (s.seq <= mark || s.record.messageName != e.text) continue;
                ++named;
                if (s.record.payload.find(e.payloadText) != std::wstring::npos) return true;
            }
            why = named == 0 ? "not sent during this step"
                             : "sent " + std::to_string(named) + " time(s), never with that text";
            return false;
        }
        case K::kLog:
        case K::kNotLog:
        case K::kLogLevel: {
            bool found = false;
            for (const LogLine& l : hub.logs()) {
                if (l.seq <= mark || l.text.find(e.text) == std::wstring::npos) continue;
                if (e.kind == K::kLogLevel && l.level != e.level) continue;
                found = true;
            }
            if (e.kind == K::kNotLog) {
                if (found) why = "such a line was logged";
                return !found;
            }
            if (!found) why = "no such log line during this step";
            return found;
        }
        case K::kRelease:
            if (!r.slot) {
                why = "this step has no release slot";
                return false;
            }
            if (*r.slot != e.slot) why = std::string("the release slot was ") + slotName(*r.slot);
            return *r.slot == e.slot;
    }
    return false;
}

}  // namespace

Scenario::Outcome Scenario::run(StandInHub& hub, platform::ManualClock* clock, std::ostream& out,
                                const std::wstring& initXml) const {
    Outcome outcome;
    // Step and expectation lines are the scenario's own text, which may quote
    // a secret as well: they are masked like everything else printed.
    auto say = [&](const std::string& text) {
        hub.transcript().print(out, printable(hub.transcript().mask(wide(text))));
    };
    const std::size_t problemsBefore = hub.problems().size();
    say("== scenario " + name_ + "\n");
    for (const ScenarioStep& step : steps_) {
        const std::string where = name_ + ":" + std::to_string(step.line) + "  " + step.source;
        if (step.kind == ScenarioStep::Kind::kReply) {
            // One line per scripted reply: what it will answer.
            hub.script(step.reply);
            std::string answer = " (played by the hub)";
            if (!step.reply.answer) {
                answer = step.reply.answerNull
                             ? std::string(" -> (null)")
                             : " -> \"" + printable(hub.transcript().mask(step.reply.text)) + "\"";
            }
            if (!step.reply.later.empty()) {
                answer += " then " + std::to_string(step.reply.later.size()) + " message(s)";
            }
            say("   reply " + where.substr(where.find("reply ") + 6) + answer + "\n");
            continue;
        }
        say("\n-- " + where + "\n");
        const std::uint64_t mark = hub.mark();
        StepResult result;
        switch (step.kind) {
            case ScenarioStep::Kind::kReply:
                break;
            case ScenarioStep::Kind::kInitialize:
                result.hasReply = true;
                result.reply = std::to_wstring(hub.initialize(step.text ? *step.text : initXml));
                break;
            case ScenarioStep::Kind::kFinalize:
                result.hasReply = true;
                result.reply =
                    std::to_wstring(step.text ? hub.finalize(*step.text) : hub.finalize());
                break;
            case ScenarioStep::Kind::kRestart: {
                std::string error;
                result.hasReply = true;
                result.reply =
                    std::to_wstring(hub.restartModule(step.text ? *step.text : initXml, error));
                if (!error.empty()) say("   (restart: " + error + ")\n");
                break;
            }
            case ScenarioStep::Kind::kMessage: {
                const Delivered d = hub.deliver(step.message);
                result.hasReply = true;
                result.replyWasNull = d.replyWasNull;
                result.reply = d.reply;
                result.slot = d.releaseSlot;
                break;
            }
            case ScenarioStep::Kind::kAdvance:
                if (clock) {
                    clock->advance(step.ms);
                } else {
                    say("   (no manual clock: advance does nothing)\n");
                }
                break;
            case ScenarioStep::Kind::kWait:
                if (step.ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
                hub.waitIdle();
                break;
            case ScenarioStep::Kind::kPrintDatabase:
                hub.waitIdle();
                say(describeDatabase(step.text ? StringUtils::toUTF8String(*step.text)
                                               : moduleDatabasePath()));
                break;
        }
        for (const Expectation& e : step.expectations) {
            ++outcome.expectations;
            std::string why;
            const bool ok = check(e, hub, mark, result, why);
            if (!ok) ++outcome.failed;
            say((ok ? "   ok   " : "   FAIL ") + e.source + (ok ? "" : "  -- " + why) + "\n");
        }
    }
    hub.waitIdle();
    if (clock && clock->pendingActions() > 0) {
        say("\nnote: " + std::to_string(clock->pendingActions()) +
            " message(s) scheduled at a virtual moment were not delivered (advance further)\n");
    }
    const std::vector<std::string> problems = hub.problems();
    outcome.problems =
        static_cast<int>(problems.size() - std::min(problems.size(), problemsBefore));
    for (std::size_t i = problemsBefore; i < problems.size(); ++i) {
        say("problem: " + problems[i] + "\n");
    }
    std::string summary = "\n== " + name_ + ": " +
                          std::to_string(outcome.expectations - outcome.failed) + " of " +
                          std::to_string(outcome.expectations) + " expectations met";
    if (outcome.problems)
        summary += ", " + std::to_string(outcome.problems) + " boundary problem(s)";
    say(summary + (outcome.ok() ? " -- PASS\n" : " -- FAIL\n"));
    return outcome;
}

}  // namespace hub
