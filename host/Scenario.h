#pragma once

// A scenario: a readable script of a conversation with the module (messages
// to deliver, replies to script, what to expect), run through a stand-in
// hub. The format is described in host/README.md and at the top of
// scenarios/demo.scn.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/HubRecords.h"

namespace platform {
class ManualClock;
}

namespace hub {

class StandInHub;

struct Expectation {
    enum class Kind {
        kReply,
        kReplyContains,
        kSent,
        kNotSent,
        kSentPayload,
        kLog,
        kNotLog,
        kLogLevel,
        kRelease
    };
    Kind kind = Kind::kReply;
    std::wstring text;                         // reply, log text or message name
    std::wstring targetKind;                   // for kSent; empty for any
    std::wstring targetId;                     // for kSent; empty for any
    std::wstring payloadText;                  // for kSentPayload
    int level = 0;                             // for kLogLevel
    ReleaseSlot slot = ReleaseSlot::kCleared;  // for kRelease
    int line = 0;
    std::string source;  // the line as written
};

struct ScenarioStep {
    enum class Kind {
        kInitialize,
        kMessage,
        kFinalize,
        kRestart,
        kAdvance,
        kWait,
        kReply,
        kPrintDatabase
    };
    Kind kind = Kind::kMessage;
    int line = 0;
    std::string source;
    MessageRecord message;             // kMessage
    std::optional<std::wstring> text;  // kInitialize, kRestart: the init XML; kFinalize: the
                                       // argument kPrintDatabase: the file
    std::int64_t ms = 0;               // kAdvance, kWait
    ScriptedReply reply;               // kReply
    std::vector<Expectation> expectations;
};

class Scenario {
  public:
    // The parsed scenario, or std::nullopt with "name:line: reason" in error.
    static std::optional<Scenario> parse(const std::string& text, const std::string& name,
                                         std::string& error);
    static std::optional<Scenario> load(const std::string& path, std::string& error);

    struct Outcome {
        int expectations = 0;
        int failed = 0;
        int problems = 0;  // boundary misuses the hub saw
        bool ok() const { return failed == 0 && problems == 0; }
    };

    // Runs the steps in order through the hub, printing the conversation and
    // the result of every expectation. The clock, when given, is the one
    // "advance" moves and "later at" schedules on. "initialize" without an
    // XML of its own passes initXml.
    Outcome run(StandInHub& hub, platform::ManualClock* clock, std::ostream& out,
                const std::wstring& initXml) const;

    const std::string& name() const { return name_; }
    // The lowest log level to print, when the scenario sets one.
    std::optional<int> logLevel() const { return logLevel_; }
    // How many characters of a payload or reply to print, when it sets one.
    std::optional<std::size_t> payloadLimit() const { return payloadLimit_; }
    const std::vector<ScenarioStep>& steps() const { return steps_; }

  private:
    friend class ScenarioParser;

    std::string name_;
    std::optional<int> logLevel_;
    std::optional<std::size_t> payloadLimit_;
    std::vector<ScenarioStep> steps_;
};

}  // namespace hub
