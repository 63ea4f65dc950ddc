// Scenario files: what they parse into, what a run checks and prints, and
// the quillbay-host program around them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ConversationProcessor.h"
#include "host/Scenario.h"

namespace {

using hub::Scenario;
using hub::ScenarioStep;

// Covers scenario files at three levels: the parser, a run inside the test, and the quillbay-host
// program as a separate process. The parser tests compare fields and error texts. The run tests
// take a scenario through parsed() and run(), then check the outcome's counts and the printed
// transcript. The program tests write a scenario to a temporary file and judge the exit status and
// output. A password placed in replies and payloads must not appear in what is printed.
Scenario parsed(const std::string& text) {
    std::string error;
    std::optional<Scenario> s = Scenario::parse(text, "t.scn", error);
    EXPECT_TRUE(s) << error;
    return s ? *s : Scenario();
}

struct ParseErrorCase {
    const char* name;
    const char* text;
    const char* error;  // the start of the message
};

// GoogleTest finds this overload by its name and prints the case's name with it. Otherwise it
// would show the bytes of the struct.
void PrintTo(const ParseErrorCase& c, std::ostream* os) { *os << c.name; }

class ScenarioParseErrorTest : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ScenarioParseErrorTest, NamesTheLineAndTheFault) {
    std::string error;
    EXPECT_FALSE(Scenario::parse(GetParam().text, "t.scn", error));
    // rfind with position 0 can match only at the start, so this tests for a prefix and does not
    // search the rest of the message.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScenarioParseErrorTest,
    ::testing::Values(
        ParseErrorCase{"UnknownStatement", "# comment\n\nbogus 1\n",
                       "t.scn:3: unknown statement \"bogus\""},
        ParseErrorCase{"MessageWithoutEnd", "message ShowView\n  payload <a/>\n",
                       "t.scn:1: the message has no end"},
        ParseErrorCase{"MessageWithoutName", "message\n", "t.scn:1: message needs a name"},
        ParseErrorCase{"BadFrom", "message A\n  from\nend\n", "t.scn:2: from ID"},
        ParseErrorCase{"UnknownFlag", "message A\n  flags async fast\nend\n",
                       "t.scn:2: unknown flag \"fast\""},
        ParseErrorCase{"UnknownField", "message A\n  null payload body\nend\n",
                       "t.scn:2: unknown field \"body\""},
        ParseErrorCase{"UnendedText", "message A\n  payload <<XML\n  <a/>\n",
                       "t.scn:2: no line XML ends this text"},
        ParseErrorCase{"ExpectFirst", "expect reply 1\n", "t.scn:1: an expect line must follow"},
        ParseErrorCase{"ExpectAfterReply", "initialize\nreply * * A\nend\nexpect reply 1\n",
                       "t.scn:4: an expect line must follow"},
        ParseErrorCase{"ShortReply", "reply Core *\nend\n", "t.scn:1: reply needs a target kind"},
        ParseErrorCase{"BadLater", "reply * * A\n  later soon B\n  end\nend\n",
                       "t.scn:2: later now NAME"},
        ParseErrorCase{"UnknownService", "reply * * A\n  play weather\nend\n",
                       "t.scn:2: no service \"weather\""},
        ParseErrorCase{"AdvanceWithoutTime", "advance\n", "t.scn:1: advance needs milliseconds"},
        ParseErrorCase{"UnknownExpectation", "initialize\nexpect sometime\n",
                       "t.scn:2: unknown expectation"},
        ParseErrorCase{"SentPayloadWithoutText", "restart\nexpect sent-payload A\n",
                       "t.scn:2: expect sent-payload NAME TEXT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioParseTest, MessageBlockSetsEveryField) {
    const Scenario s = parsed(
        "message Test.Full\n"
        "  from Dunmere_BL 4.1 dunmere-2\n"
        "  to Applet Quillbay_BL 1.0 inst-1\n"
        "  version 2\n"
        "  flags async dialog\n"
        "  extra \"\"\n"
        "  null senderVersion\n"
        "  payload <<XML\n"
        "      <a>\n"
        "        <b/>\n"
        "      </a>\n"
        "  XML\n"
        "  expect reply \"\"\n"
        "end\n"
        "expect log WARN\n");
    // The expect line after end belongs to the message before it, so there is one step with two
    // expectations, one from inside the block and one from after it.
    ASSERT_EQ(s.steps().size(), 1u);
    const ScenarioStep& step = s.steps()[0];
    const hub::MessageRecord& m = step.message;
    EXPECT_EQ(m.messageName, L"Test.Full");
    EXPECT_EQ(m.senderId, L"Dunmere_BL");
    EXPECT_EQ(m.senderVersion, L"4.1");
    EXPECT_EQ(m.senderInstanceId, L"dunmere-2");
    EXPECT_EQ(m.targetKind, L"Applet");
    EXPECT_EQ(m.targetInstanceId, L"inst-1");
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.isAsync, 1);
    // The flags line names async and dialog, so the flag between them keeps 0.
    EXPECT_EQ(m.secondFlag, 0);
    EXPECT_EQ(m.dialogFlag, 1);
    // Marking a field as null does not erase its text: senderVersion still reads 4.1 above, and
    // the mark is kept beside it.
    EXPECT_EQ(m.nullFields, unsigned{hub::kFieldSenderVersion});
    // The indent common to the text's lines is removed and the rest is kept. The lines start at 6,
    // 8 and 6 spaces, so the inner element keeps 2. No line break follows the last line.
    EXPECT_EQ(m.payload, L"<a>\n  <b/>\n</a>");
    ASSERT_EQ(step.expectations.size(), 2u);
    // A pair of quotes stands for the empty text, not for two quote characters.
    EXPECT_EQ(step.expectations[0].text, L"");
    EXPECT_EQ(step.expectations[1].kind, hub::Expectation::Kind::kLog);
}

TEST(ScenarioParseTest, BundledScenariosParse) {
    std::string error;
    EXPECT_TRUE(Scenario::load(std::string(QUILLBAY_SOURCE_DIR) + "/scenarios/demo.scn", error))
        << error;
}

// --- Runs ---------------------------------------------------------------------------

class ScenarioRunTest : public ConversationTest {
  protected:
    // Parses and runs a scenario on the test's own hub and clock, so an advance statement moves
    // the time that delayed messages wait for. The transcript and the run's report go to the same
    // stream.
    Scenario::Outcome run(const std::string& text) {
        const Scenario s = parsed(text);
        hub().setTranscript(&printed_, 0);
        const Scenario::Outcome outcome = s.run(hub(), &clock(), printed_, initXml());
        // Detaches the stream, so the hub does not go on writing to a member of this class after
        // the run.
        hub().setTranscript(nullptr);
        return outcome;
    }
    std::ostringstream printed_;
};

// The one job request sets off three messages, one for each form of later: now, at a time, and
// after a delay. The advance and wait at the end give the delayed ones time to arrive. The
// not-sent line holds although the first message did send GetProxyCredentials, because an
// expectation looks at its own step.
constexpr const char* kConversation = R"(
reply Container * GetProxyCredentials
  text <proxy-preferences><proxy-user>bob</proxy-user><proxy-password>hunter2</proxy-password></proxy-preferences>
end
reply Applet BRDL sync.in.request.job.create
  later now Test.Arrived
    to Applet Quillbay_BL 1.0 conversation-test
    payload now
  end
  later at 3000 Test.Arrived
    to Applet Quillbay_BL 1.0 conversation-test
    payload at
  end
  later after 5 Test.Arrived
    to Applet Quillbay_BL 1.0 conversation-test
    payload after
  end
end

message Test.Credentials
  to Applet Quillbay_BL 1.0 conversation-test
  expect reply-contains <proxy-user>bob</proxy-user>
  expect sent GetProxyCredentials Container
  expect log-level 10 Recieved proxy answer
  expect release stored
end

message Test.Notify
  to Applet Quillbay_BL 1.0 conversation-test
  payload <job/>
  expect reply Success
  expect sent sync.in.request.job.create Applet BRDL
  expect not-sent GetProxyCredentials
end

advance 3000
wait
expect not-log anything at all
)";

TEST_F(ScenarioRunTest, ConversationRunsAsScriptedAndHidesThePassword) {
    const Scenario::Outcome outcome = run(kConversation);

    EXPECT_TRUE(outcome.ok()) << printed_.str();
    // Four expectations in the first message, three in the second and one after the wait make 8.
    EXPECT_EQ(outcome.expectations, 8);
    std::vector<std::wstring> arrived = processor_->arrived();
    // The order of arrival is not part of this check, so the names are sorted before they are
    // compared.
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, (std::vector<std::wstring>{L"after", L"at", L"now"}));
    const std::string text = printed_.str();
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    // The pass line shows that a transcript was written, so the missing password is not due to
    // empty output.
    EXPECT_NE(text.find("-- PASS"), std::string::npos) << text;
}

// The password stands in the expect lines themselves, so both passing and failing report lines
// could repeat it. The two reply-contains lines pass. The exact match fails, since the reply is
// more than the bare password, and its explanation must hide the password too.
TEST_F(ScenarioRunTest, ExpectationLinesQuotingThePasswordDoNotShowIt) {
    const Scenario::Outcome outcome = run(R"(
reply Container * GetProxyCredentials
  text <proxy-preferences><proxy-password>hunter2</proxy-password></proxy-preferences>
end
message Test.Credentials
  to Applet Quillbay_BL 1.0 conversation-test
  expect reply-contains <proxy-password>hunter2</proxy-password>
  expect reply-contains hunter2
  expect reply hunter2
end
)");

    EXPECT_EQ(outcome.expectations, 3);
    EXPECT_EQ(outcome.failed, 1);
    const std::string text = printed_.str();
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_NE(text.find("ok   expect reply-contains"), std::string::npos) << text;
}

TEST_F(ScenarioRunTest, FailedExpectationsAreCountedAndExplained) {
    const Scenario::Outcome outcome = run(R"(
message Test.Ask
  to Applet Quillbay_BL 1.0 conversation-test
  expect reply something
  expect sent Test.Nothing
  expect sent Test.Question Core
  expect log never logged
  expect release stored
  expect sent Test.Question Container
end
)");

    EXPECT_EQ(outcome.expectations, 6);
    // Only the last line passes. Test.Question does go out, but to Container, so the line that
    // names Core fails.
    EXPECT_EQ(outcome.failed, 5);
    const std::string text = printed_.str();
    EXPECT_NE(text.find("FAIL expect reply something  -- the reply was \"\""), std::string::npos)
        << text;
    // The explanation lists what was sent with its target, which tells a wrong target from a
    // message that was not sent.
    EXPECT_NE(text.find("sent were: [Container  Test.Question]"), std::string::npos) << text;
    EXPECT_NE(text.find("-- FAIL"), std::string::npos) << text;
}

TEST_F(ScenarioRunTest, SentPayloadLooksIntoThePayloadsOfTheNamedMessage) {
    const Scenario::Outcome outcome = run(R"(
message Test.Ask
  to Applet Quillbay_BL 1.0 conversation-test
  payload <question>where</question>
  expect sent-payload Test.Question <question>where</question>
  expect sent-payload Test.Question when
  expect sent-payload Test.Other where
end
)");

    EXPECT_EQ(outcome.expectations, 3);
    // The two failures have different reasons, and the texts below keep them apart: Test.Question
    // was sent without the word when, and Test.Other was not sent at all.
    EXPECT_EQ(outcome.failed, 2);
    const std::string text = printed_.str();
    EXPECT_NE(text.find("ok   expect sent-payload Test.Question <question>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("-- sent 1 time(s), never with that text"), std::string::npos) << text;
    EXPECT_NE(text.find("Test.Other where  -- not sent during this step"), std::string::npos)
        << text;
}

// --- The program ----------------------------------------------------------------------

class HostProgramTest : public hub::HubTest {
  protected:
    // Runs quillbay-host on a scenario written to the temporary home.
    int runHost(const std::string& scenario, std::string& output) {
        const std::string path = home().path() + "/test.scn";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the program opens it.
        std::ofstream(path) << scenario;
        // 2>&1 joins the error output to the pipe, so error texts are caught whichever stream they
        // go to. The quotes keep a path with spaces in one piece.
        FILE* pipe = popen(
            (std::string("'") + QUILLBAY_HOST_PROGRAM + "' '" + path + "' 2>&1").c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        const int status = pclose(pipe);
        // pclose gives a wait status, not the exit code. A program ended by a signal yields -1,
        // which matches none of the codes expected below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Three outcomes have three codes: 0 when the expectations hold, 1 when one fails, and 2 when the
// scenario does not parse.
TEST_F(HostProgramTest, ExitStatusTellsTheOutcome) {
    std::string output;
    EXPECT_EQ(runHost("initialize\nexpect reply 1\nfinalize\nexpect reply 0\n", output), 0)
        << output;
    // runHost() appends to the string, so it is emptied before the next run.
    output.clear();
    EXPECT_EQ(runHost("initialize\nexpect reply 7\n", output), 1) << output;
    output.clear();
    EXPECT_EQ(runHost("initialize\nexpect nothing\n", output), 2) << output;
    // The scenario is given by its full path, so the search starts at the file name.
    EXPECT_NE(output.find("test.scn:2: unknown expectation"), std::string::npos) << output;
}

// Here the password comes in the payload of a delivered message, not in a scripted reply. The
// message is unknown to the module, so its warning is sure to be logged.
TEST_F(HostProgramTest, PrintsTheConversationWithoutSecrets) {
    std::string output;
    const int status = runHost(R"(
log-level 20
initialize
message NoSuchMessage
  payload <proxy-preferences><proxy-password>hunter2</proxy-password></proxy-preferences>
  expect log WARN: NoSuchMessage message is not defined
end
)",
                               output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(">> NoSuchMessage"), std::string::npos) << output;
    // The level asked for is itself included: the warning at 20 is printed, while lines at 10 are
    // left out.
    EXPECT_NE(output.find("log 20 MerrinUI/ProcessMessageManager"), std::string::npos) << output;
    EXPECT_EQ(output.find("log 10 "), std::string::npos) << "below the level asked for";
    EXPECT_EQ(output.find("hunter2"), std::string::npos) << output;
}

}  // namespace
