#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ClientTest.h"
#include "DocumentReader.h"
#include "applet/K4ConfigClient.h"
#include "host/Scenario.h"
#include "utils/StringUtils.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigFile = R"(<?xml version="1.0" encoding="utf-8"?>
<K4Config>
  <config>
    <namespace name="wexo.panel.files">
      <value name="UpgradeStorageUrl">https://example.test/upgrade?a=1&amp;b=2&lt;3</value>
      <value name="Shared">first</value>
      <value name="Empty"></value>
      <value name="Blank">   </value>
    </namespace>
    <namespace>
      <value name="Orphan">lost</value>
    </namespace>
    <namespace name="other">
      <value name="Key">other value</value>
    </namespace>
    <namespace name="wexo.panel.files">
      <value name="Shared">second</value>
      <value name="Later">from the second element</value>
    </namespace>
  </config>
  <redirections>
    <hostRedirections>
      <link><from>a.example.test</from><to>a.mirror.test</to></link>
      <link><from>b.example.test</from><to></to></link>
      <link><from>c.example.test</from><to>c.mirror.test</to></link>
      <link><from>d.example.test</from><to>d.mirror.test</to></link>
    </hostRedirections>
  </redirections>
</K4Config>
)";

class K4ConfigClientTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        dir = fs::path(home().path()) / "hubconfig";
        fs::create_directories(dir);
    }

    std::wstring writeConfig(const std::string& text, const char* name = "K4Config.xml") {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return StringUtils::fromUTF8String(path.string());
    }
    void answerPath(const std::wstring& answer) {
        reply(L"Applet", L"K4Prefs_CoreExt", L"GetLocalConfigXmlPath", answer);
    }
    static std::wstring outputDocument(const std::wstring& path) {
        return L"<k4prefs><output>" + path + L"</output></k4prefs>";
    }
    K4ConfigClient makeClient() {
        K4ConfigAppletInfo info;
        info.id = processor.appletID;
        info.version = processor.appletVersion;
        info.instanceId = processor.appletInstanceID;
        info.targetId = L"K4Prefs_CoreExt";
        info.targetVersion = L"1.0";
        info.appID = L"wexo.panel.files";
        return K4ConfigClient(slot(), info);
    }
    std::wstring value(K4ConfigClient& client, const std::wstring& ns, const std::wstring& key) {
        std::wstring out = L"stale";
        client.getValue(out, ns, key);
        return out;
    }

    fs::path dir;
};

TEST_F(K4ConfigClientTest, AsksThePreferenceServiceForThePathSynchronously) {
    answerPath(L"<k4prefs><output>/nowhere</output></k4prefs>");
    K4ConfigClient client = makeClient();
    std::wstring reply;
    EXPECT_TRUE(client.getLocalConfigXmlPath(reply));
    EXPECT_EQ(reply, L"<k4prefs><output>/nowhere</output></k4prefs>");

    const std::vector<hub::MessageRecord> records = sent();
    ASSERT_EQ(records.size(), 1u);
    const hub::MessageRecord& r = records[0];
    expectAddressing(r, L"Applet", L"K4Prefs_CoreExt", L"1.0", L"", L"GetLocalConfigXmlPath");
    EXPECT_EQ(r.payload, L"<k4prefs><appID>wexo.panel.files</appID></k4prefs>");
    EXPECT_EQ(r.isAsync, 0);
    EXPECT_EQ(r.secondFlag, 1);
    EXPECT_EQ(r.dialogFlag, 0);
}

TEST_F(K4ConfigClientTest, UnusablePathOrFileFailsTheLoad) {
    const std::wstring broken = writeConfig("<K4Config><config>", "broken.xml");
    struct Case {
        const char* label;
        const wchar_t* reply;  // null: the service answers nothing
        std::wstring path;     // used when reply is null and path is set
    };
    const std::vector<Case> cases = {
        {"no answer", nullptr, L""},
        {"answer is not XML", L"/tmp/K4Config.xml", L""},
        {"no output element", L"<k4prefs><path>/tmp/x</path></k4prefs>", L""},
        {"empty output", L"<k4prefs><output></output></k4prefs>", L""},
        {"missing file", nullptr, (dir / "absent.xml").wstring()},
        {"file is not XML", nullptr, broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        if (c.reply) {
            answerPath(c.reply);
        } else if (!c.path.empty()) {
            answerPath(outputDocument(c.path));
        } else {
            replyNull(L"Applet", L"K4Prefs_CoreExt", L"GetLocalConfigXmlPath");
        }
        K4ConfigAppletInfo info;
        info.targetId = L"K4Prefs_CoreExt";
        info.targetVersion = L"1.0";
        K4ConfigClient client(slot(), info);
        EXPECT_FALSE(client.load());
        EXPECT_EQ(value(client, L"wexo.panel.files", L"UpgradeStorageUrl"), L"");
        EXPECT_EQ(sent().size(), 1u);
    }
}

TEST_F(K4ConfigClientTest, NamespacesMergeAndValuesAreKeptAsText) {
    answerPath(outputDocument(writeConfig(kConfigFile)));
    K4ConfigClient client = makeClient();
    ASSERT_TRUE(client.load());

    struct Case {
        const wchar_t* nameSpace;
        const wchar_t* key;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        // Character references are resolved: a URL reaches its user as written.
        {L"wexo.panel.files", L"UpgradeStorageUrl", L"https://example.test/upgrade?a=1&b=2<3"},
        {L"wexo.panel.files", L"Shared", L"first"},  // the first occurrence wins
        {L"wexo.panel.files", L"Later", L"from the second element"},
        {L"wexo.panel.files", L"Empty", L""},
        {L"wexo.panel.files", L"Blank", L""},
        {L"wexo.panel.files", L"Missing", L""},
        {L"other", L"Key", L"other value"},
        {L"", L"Orphan", L""},  // a namespace without a name contributes nothing
        {L"absent", L"Key", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringUtils::toUTF8String(std::wstring(c.nameSpace) + L"/" + c.key));
        EXPECT_EQ(value(client, c.nameSpace, c.key), c.expected);
    }
}

TEST_F(K4ConfigClientTest, EveryLinkWithBothHostsIsRead) {
    answerPath(outputDocument(writeConfig(kConfigFile)));
    K4ConfigClient client = makeClient();
    ASSERT_TRUE(client.load());
    const std::map<std::wstring, std::wstring> expected = {
        {L"a.example.test", L"a.mirror.test"},
        {L"c.example.test", L"c.mirror.test"},
        {L"d.example.test", L"d.mirror.test"},
    };
    EXPECT_EQ(client.redirections(), expected);
}

TEST_F(K4ConfigClientTest, ThreeLinksAreReadOnceEach) {
    const std::string threeLinks =
        "<K4Config><redirections><hostRedirections>"
        "<link><from>one</from><to>1</to></link>"
        "<link><from>two</from><to>2</to></link>"
        "<link><from>three</from><to>3</to></link>"
        "</hostRedirections></redirections></K4Config>";
    answerPath(outputDocument(writeConfig(threeLinks)));
    K4ConfigClient client = makeClient();
    ASSERT_TRUE(client.load());
    const std::map<std::wstring, std::wstring> expected = {
        {L"one", L"1"}, {L"two", L"2"}, {L"three", L"3"}};
    EXPECT_EQ(client.redirections(), expected);
}

TEST_F(K4ConfigClientTest, ConfigTextIsReadOnceAndLaterLoadsKeepFirstValues) {
    const std::wstring path = writeConfig(kConfigFile);
    answerPath(outputDocument(path));
    K4ConfigClient client = makeClient();
    ASSERT_TRUE(client.load());
    const std::wstring firstText = client.configText();
    EXPECT_NE(firstText.find(L"<K4Config>"), std::wstring::npos);

    writeConfig(
        "<K4Config><config><namespace name=\"wexo.panel.files\">"
        "<value name=\"Shared\">changed</value><value name=\"New\">new</value>"
        "</namespace></config></K4Config>");
    ASSERT_TRUE(client.load());
    EXPECT_EQ(client.configText(), firstText);
    EXPECT_EQ(value(client, L"wexo.panel.files", L"Shared"), L"first");
    EXPECT_EQ(value(client, L"wexo.panel.files", L"New"), L"new");
}

// The bundled demonstration scripts the preference service's answer with
// the configuration file beside it; the client reads it from there.
TEST_F(K4ConfigClientTest, DemonstrationScriptNamesTheBundledConfiguration) {
    std::string error;
    auto scenario =
        hub::Scenario::load(std::string(QUILLBAY_SOURCE_DIR) + "/scenarios/demo.scn", error);
    ASSERT_TRUE(scenario.has_value()) << error;
    bool scripted = false;
    for (const hub::ScenarioStep& step : scenario->steps()) {
        if (step.kind == hub::ScenarioStep::Kind::kReply &&
            step.reply.messageName == L"GetLocalConfigXmlPath") {
            hub().script(step.reply);
            scripted = true;
        }
    }
    ASSERT_TRUE(scripted);
    K4ConfigClient client = makeClient();
    ASSERT_TRUE(client.load());
    EXPECT_EQ(value(client, L"wexo.panel.files", L"UpgradeStorageUrl"),
              L"https://storage.example.test/upgrade?panel=files&source=hub");
}

}  // namespace
