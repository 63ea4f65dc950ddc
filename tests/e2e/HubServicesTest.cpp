// The hub services the stand-in plays for scenarios: the preference store,
// replies picked by payload, and the database printout.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "host/DatabasePrinter.h"
#include "host/HubServices.h"
#include "host/Scenario.h"
#include "host/TestEnvironment.h"

namespace {

// Fills in just the message name and the payload, leaving the rest of the record at its defaults.
// The key and extra go into the XML unescaped, so they must be well-formed as passed. The fixed
// appID is why the tests below look values up under "app".
hub::SentMessage preferenceRequest(const std::wstring& command, const std::wstring& key,
                                   const std::wstring& extra) {
    hub::SentMessage sent;
    sent.record.messageName = command;
    sent.record.payload = L"<k4prefs><appID>app</appID><key>" + key + L"</key>" + extra +
                          L"<encrypted>false</encrypted></k4prefs>";
    return sent;
}

TEST(PreferenceServiceTest, KeepsWhatIsSetAndAnswersTheDefaultOtherwise) {
    hub::PreferenceService service;
    // Nothing is stored under k yet, so the reply is the default that the request itself carries.
    // The same request after the SetValue below gives v, so the order of these calls matters.
    EXPECT_EQ(service.answer(preferenceRequest(L"GetValue", L"k", L"<default>d</default>")),
              std::wstring(L"d"));
    EXPECT_EQ(service.answer(preferenceRequest(L"SetValue", L"k", L"<value>v</value>")),
              std::wstring());
    EXPECT_EQ(service.answer(preferenceRequest(L"GetValue", L"k", L"<default>d</default>")),
              std::wstring(L"v"));
    EXPECT_EQ(service.get(L"app", L"k"), std::wstring(L"v"));
    // A lookup through get has no default to fall back on, so a key never set comes back as
    // nullopt rather than as an empty text.
    EXPECT_EQ(service.get(L"app", L"other"), std::nullopt);
    EXPECT_EQ(service.answer(preferenceRequest(L"GetLocalConfigXmlPath", L"k", L"")),
              std::wstring());
}

TEST(PreferenceServiceTest, PlayedServiceTakesPresetValues) {
    std::string error;
    // Presets are APP/KEY=VALUE entries parted by semicolons: "app/k=preset" answers a request
    // with appID app and key k, ahead of that request's own default.
    hub::AnswerFunction answer =
        hub::serviceNamed("preferences", L"app/k=preset;app/other=x", error);
    ASSERT_TRUE(answer) << error;
    EXPECT_EQ(answer(preferenceRequest(L"GetValue", L"k", L"<default>d</default>")),
              std::wstring(L"preset"));

    EXPECT_FALSE(hub::serviceNamed("preferences", L"no-equals-sign", error));
    EXPECT_NE(error.find("APP/KEY=VALUE"), std::string::npos) << error;
}

TEST(ScriptedReplyTest, PayloadContainsNarrowsTheMatch) {
    std::string error;
    auto scenario = hub::Scenario::parse(
        "reply Applet K4Prefs_CoreExt GetValue\n  payload-contains <key>a</key>\n  text A\nend\n",
        "t.scn", error);
    ASSERT_TRUE(scenario) << error;
    const hub::ScriptedReply& reply = scenario->steps().at(0).reply;
    hub::MessageRecord sent;
    sent.targetKind = L"Applet";
    sent.targetId = L"K4Prefs_CoreExt";
    sent.messageName = L"GetValue";
    sent.payload = L"<k4prefs><key>a</key></k4prefs>";
    EXPECT_TRUE(reply.matches(sent));
    // The target and message name stay as they were, so the payload alone decides that this one
    // does not match.
    sent.payload = L"<k4prefs><key>b</key></k4prefs>";
    EXPECT_FALSE(reply.matches(sent));
}

TEST(DatabasePrinterTest, PrintsEveryTableInNameOrder) {
    hub::TemporaryHome home;
    const std::string path = home.path() + "/t.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The table z"q is created before the table empty, so creation order and name order differ.
    // Its quote must be doubled within an SQL identifier.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE \"z\"\"q\" (a TEXT, b INTEGER);"
                           "INSERT INTO \"z\"\"q\" VALUES ('x', NULL);"
                           "CREATE TABLE empty (c TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const std::string text = hub::describeDatabase(path);

    // One unbroken piece of text is searched for, which also proves that nothing is printed
    // between the two tables.
    EXPECT_NE(text.find("table empty\n     (no rows)\n   table z\"q\n     a=x, b=NULL\n"),
              std::string::npos)
        << text;
    // The directory is absent too, so SQLite could not create the file on opening it.
    EXPECT_NE(hub::describeDatabase(home.path() + "/missing/none.db").find("cannot be read"),
              std::string::npos);
}

TEST(DatabasePrinterTest, DefaultPathIsThePanelDatabaseOfTheHome) {
    hub::TemporaryHome home;
    const char* data = std::getenv("XDG_DATA_HOME");
    // Building a std::string from a null pointer is undefined, so the test stops here if the
    // variable is unset.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(hub::moduleDatabasePath(), std::string(data) + "/Orvane/QUIB/filesync.db");

    std::string error;
    auto scenario =
        hub::Scenario::parse("print-database\nprint-database /x/y.db\n", "t.scn", error);
    ASSERT_TRUE(scenario) << error;
    ASSERT_EQ(scenario->steps().size(), 2u);
    EXPECT_EQ(scenario->steps()[0].kind, hub::ScenarioStep::Kind::kPrintDatabase);
    // Parsing leaves the path unset instead of filling in the default.
    EXPECT_FALSE(scenario->steps()[0].text.has_value());
    EXPECT_EQ(scenario->steps()[1].text, std::wstring(L"/x/y.db"));
}

}  // namespace
