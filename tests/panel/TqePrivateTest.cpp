/*
 * Exercises TqePrivate through its public calls, with a recording panel in place of the real one
 * and captured log lines as a second witness. Most cases wrap a JSON cloud list in an entitlement
 * response, hand it to parseCloudFeatureData and then settle it with refreshCloudState. Parsing
 * only stores what was received; settling takes the list over, picks the active cloud and sends
 * the messages, so the order of the two calls matters. Later cases cover requests from other
 * panels, notifications, storage errors and concurrent use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "applet/MessageRequest.h"
#include "panel/TqePrivate.h"
#include "panel/TqePrivateTestSupport.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

// A single cloud object without the enclosing array brackets, which callers add themselves. It
// fills each nested path the parser flattens, and the extra "unknown" member checks that
// unexpected content does no harm. The adjacent literals join into one line of JSON.
const std::wstring kFullCloud =
    LR"({"id":"c1","etag":"e1","private":true,"name":"Design Team","unknown":{"uri":"x"},)"
    LR"("features":{"assets":{"storage":{"uri":"https://a"}},"files":{"sync":{"uri":"https://s"},)"
    LR"("view":{"uri":"https://v"},"storage":{"uri":"https://st"}}},)"
    LR"("parameters":{"quota":10.5,"jump":100,"sharelink":"https://sh","jumpTargetClientId":"jc",)"
    LR"("jumpTargetScope":"js"}})";

// Builds the smallest useful cloud object. Nothing is escaped, so the arguments must not contain
// quotes or backslashes. Calls that leave out the etag all share "e", so such lists differ only by
// id and name.
std::wstring cloud(const std::wstring& id, const std::wstring& name,
                   const std::wstring& etag = L"e") {
    return L"{\"id\":\"" + id + L"\",\"name\":\"" + name + L"\",\"etag\":\"" + etag +
           L"\",\"private\":true}";
}

std::wstring list(std::initializer_list<std::wstring> clouds) {
    std::wstring text = L"[";
    for (const std::wstring& c : clouds) {
        // The text holds just the opening bracket before the first element, so a size above 1
        // means a comma is due. Two clouds give [x,y], and an empty initializer list gives [].
        if (text.size() > 1) text += L",";
        text += c;
    }
    return text + L"]";
}

class TqePrivateTest : public ::testing::Test {
  protected:
    // The public cloud takes its name from this localized text; an unregistered key would yield an
    // empty name. Private clouds are switched on here, and tests that need them off reset the flag
    // before settling.
    TqePrivateTest() : tqe(panel) {
        panel.texts[L"$$$/Quillbay/PublicCloudName=Tessaly"] = L"Tessaly";
        panel.panelFlags.tqepEnabled = true;
    }

    // The user-context road: a payload, then the cloud state settled.
    bool receive(const std::wstring& json) {
        // Settling runs even when the parse was refused, and its own result is dropped. Tests that
        // care whether the list was taken over call the two steps separately.
        bool parsed = tqe.parseCloudFeatureData(entitlementResponse(json));
        refresh();
        return parsed;
    }
    // Turns the panel flags into the two permissions that settling expects: public cloud first,
    // private clouds second. A mask from the service configuration forces both to false whatever
    // the other flags say. The result tells whether settling changed the state.
    bool refresh() {
        auto flags = panel.flags();
        return tqe.refreshCloudState(!flags.maskedViaServiceConfig && flags.quillbayEnabled,
                                     !flags.maskedViaServiceConfig && flags.tqepEnabled);
    }

    // Declaration order matters: the log hook is in place before the manager is built, and the
    // manager is destroyed before the panel it calls and before the hook goes away.
    CapturedLog log;
    RecordingTqePanel panel;
    TqePrivate tqe;
};

TEST_F(TqePrivateTest, CloudFieldsAreFlattenedFromTheirPaths) {
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(L"[" + kFullCloud + L"]")));
    refresh();
    TqeCloudInfo info = tqe.getCloudInfo(L"c1");
    EXPECT_EQ(info.name, L"Design Team");
    EXPECT_EQ(info.etag, L"e1");
    EXPECT_EQ(info.isPrivate, L"true");
    // Two different paths end in storage/uri: the one under assets fills assetStorageUri, the one
    // under files fills storageUri. Distinct addresses in the fixture reveal a mix-up between
    // them.
    EXPECT_EQ(info.assetStorageUri, L"https://a");
    EXPECT_EQ(info.syncUri, L"https://s");
    EXPECT_EQ(info.viewUri, L"https://v");
    EXPECT_EQ(info.storageUri, L"https://st");
    // Numbers are stored as text. The fractional 10.5 comes out with three decimals as 10.500,
    // while the integer 100 stays 100 without any.
    EXPECT_EQ(info.quota, L"10.500");
    EXPECT_EQ(info.jump, L"100");
    EXPECT_EQ(info.shareLink, L"https://sh");
    EXPECT_EQ(info.jumpTargetClientId, L"jc");
    EXPECT_EQ(info.jumpTargetScope, L"js");
}

// One row of the payload table. The label also becomes the test name suffix, so it may hold only
// letters, digits and underscores. For a refused payload, ids stays empty and is not compared.
struct PayloadCase {
    const char* label;
    std::wstring json;
    bool parses;
    std::vector<std::wstring> ids;  // received clouds after the parse
    int skippedLines;               // level-40 lines about skipped entries
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.label; }

class CloudListPayloadTest : public TqePrivateTest,
                             public ::testing::WithParamInterface<PayloadCase> {};

// Starts from a known good list so that a refusal can be told from a reset: after a refused
// payload the cloud "old", the stored payload and the data state must all be as before, while an
// accepted one replaces all three.
TEST_P(CloudListPayloadTest, ParsesOrRefusesWithoutTouchingTheEarlierList) {
    const PayloadCase& c = GetParam();
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"old", L"Old")}))));
    const std::wstring earlierPayload = tqe.getLastPayload();
    // A successful parse sets the state to 3, so any other value works as a marker. If 5 is still
    // there afterwards, the refused parse did not write the state.
    tqe.setCloudDataState(5);

    EXPECT_EQ(tqe.parseCloudFeatureData(entitlementResponse(c.json)), c.parses);

    std::vector<std::wstring> ids;
    // No settling happens here, so the map has to show the parsed list already. The public cloud
    // is left out because the table names received clouds only. Ids come back sorted, not in
    // payload order: the "valid" row sends b before a and expects a, b.
    for (const auto& entry : tqe.getCloudsMap()) {
        if (entry.first != kPublicCloudId) ids.push_back(entry.first);
    }
    if (c.parses) {
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(tqe.getLastPayload(), c.json);
        EXPECT_EQ(tqe.getCloudDataState(), 3);
    } else {
        EXPECT_EQ(ids, std::vector<std::wstring>{L"old"});
        EXPECT_EQ(tqe.getLastPayload(), earlierPayload);
        EXPECT_EQ(tqe.getCloudDataState(), 5);
        EXPECT_EQ(log.find(L"TqePrivate", L"Cannot process request. Not able to parse json payload")
                      .size(),
                  1u);
    }
    EXPECT_EQ(static_cast<int>(log.find(L"TqePrivate", L"skipping it").size()), c.skippedLines);
}

// Accepted rows need well-formed JSON, not useful content: a root object parses but yields no
// cloud, so it empties the list. Elements that are no object or have no usable id are skipped one
// by one with a log line each, which is why 5 and "x" give two lines while "a" survives. A
// duplicate id is dropped without such a line. The deepNesting row is balanced, yet 2000 levels
// must be refused.
INSTANTIATE_TEST_SUITE_P(
    Payloads, CloudListPayloadTest,
    ::testing::Values(
        PayloadCase{"valid", list({cloud(L"b", L"B"), cloud(L"a", L"A")}), true, {L"a", L"b"}, 0},
        PayloadCase{"emptyArray", L"[]", true, {}, 0}, PayloadCase{"emptyText", L"", false, {}, 0},
        PayloadCase{"openBracket", L"[", false, {}, 0},
        PayloadCase{
            "deepNesting", std::wstring(2000, L'[') + std::wstring(2000, L']'), false, {}, 0},
        PayloadCase{"trailingText", list({cloud(L"a", L"A")}) + L" {\"id\":\"b\"}", false, {}, 0},
        // The reader's default features: no trailing comma, no byte-order
        // mark, but comments anywhere.
        PayloadCase{"trailingComma", L"[" + cloud(L"a", L"A") + L",]", false, {}, 0},
        PayloadCase{"byteOrderMark", L"\uFEFF" + list({cloud(L"a", L"A")}), false, {}, 0},
        PayloadCase{
            "commentAfterTheList", list({cloud(L"a", L"A")}) + L" /* end */", true, {L"a"}, 0},
        PayloadCase{
            "elementWithoutId", list({L"{\"name\":\"NoId\"}", cloud(L"a", L"A")}), true, {L"a"}, 1},
        PayloadCase{"emptyId", list({cloud(L"", L"Empty")}), true, {}, 1},
        PayloadCase{"elementNotObject", list({L"5", L"\"x\"", cloud(L"a", L"A")}), true, {L"a"}, 2},
        PayloadCase{
            "duplicateId", list({cloud(L"a", L"First"), cloud(L"a", L"Second")}), true, {L"a"}, 0},
        PayloadCase{"rootObject", cloud(L"a", L"A"), true, {}, 0},
        PayloadCase{"nestedArrayIsNoCloud",
                    L"[{\"id\":\"a\",\"features\":[{\"id\":\"inner\"}]}]",
                    true,
                    {L"a"},
                    0}),
    [](const auto& info) { return std::string(info.param.label); });

// The payload table sees only ids, so it cannot tell which duplicate won. The name settles it.
TEST_F(TqePrivateTest, DuplicateIdKeepsTheFirstRecord) {
    ASSERT_TRUE(receive(list({cloud(L"a", L"First"), cloud(L"a", L"Second")})));
    EXPECT_EQ(tqe.getCloudInfo(L"a").name, L"First");
}

// An empty payload gets this line in addition to the general parse failure that the table's
// emptyText row looks for.
TEST_F(TqePrivateTest, EmptyPayloadIsLoggedAndRefused) {
    EXPECT_FALSE(tqe.parseCloudFeatureData(entitlementResponse(L"")));
    EXPECT_EQ(
        log.find(L"TqePrivate", L"Inside parseCloudFeatureData: User has no privateCloud").size(),
        1u);
}

TEST_F(TqePrivateTest, ResponseWithoutPayloadShowsTheErrorOnlyWhileNoCloudIsKnown) {
    // The recording panel notes a message before it reports whether the UI took it, so the attempt
    // is counted even though the answer is false.
    panel.uiTakesMessages = false;
    EXPECT_FALSE(tqe.parseCloudFeatureData(L"<krt-response><error>denied</error></krt-response>"));
    ASSERT_EQ(panel.sentNamed(L"ShowErrorDialog").size(), 1u);
    EXPECT_EQ(panel.sentNamed(L"ShowErrorDialog")[0].payload, L"<data>Cloud Storage Error</data>");
    EXPECT_EQ(tqe.getCloudDataState(), 0);
    EXPECT_EQ(
        log.find(L"TqePrivate", L"Error response received in KRT-Response = <krt-response>").size(),
        1u);

    // With one private cloud known, the same kind of response is still refused but must no longer
    // raise a dialog. The second clear drops the messages caused by settling, so only the refusal
    // is judged.
    panel.clear();
    panel.uiTakesMessages = true;
    ASSERT_TRUE(receive(list({cloud(L"a", L"A")})));
    panel.clear();
    EXPECT_FALSE(tqe.parseCloudFeatureData(L"<krt-response/>"));
    EXPECT_TRUE(panel.sentNamed(L"ShowErrorDialog").empty());
}

TEST_F(TqePrivateTest, InvalidXmlIsRefused) {
    EXPECT_FALSE(tqe.parseCloudFeatureData(L"<krt-response>"));
    EXPECT_EQ(
        log.find(L"TqePrivate", L"Inside parseCloudFeatureData: Input XML is not valid").size(),
        1u);
}

// An empty array is a valid answer meaning no private clouds. The public cloud then becomes active
// by itself and is announced to the UI, to the other panels and in the stored preference.
TEST_F(TqePrivateTest, PublicCloudAloneGivesAnEmptyPrivateCount) {
    ASSERT_TRUE(receive(L"[]"));
    EXPECT_EQ(tqe.getActiveCloudId(), kPublicCloudId);
    auto lists = panel.sentNamed(L"UpdateCloudList");
    ASSERT_EQ(lists.size(), 1u);
    const std::wstring& doc = lists[0].payload;
    EXPECT_EQ(attribute(doc, L"/clouds", L"privateCloudCount"), L"0");
    // Positions in these queries count from zero, unlike standard XPath where the first element is
    // 1.
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[0]/id"), kPublicCloudId);
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[0]/name"), L"Tessaly");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[0]/isPrivate"), L"false");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[0]/fileViewUri"), L"");
    // The container message carries the whole cloud list document as text inside its payload
    // element, so reading it back must give exactly what the UI received. Its target version is a
    // fixed 1.0, not the applet version 7.2 that the panel reports.
    auto panels = panel.sentNamed(L"BroadCastMessageToAllPanels");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].target, L"1.0");
    EXPECT_EQ(xpath(panels[0].payload, L"/xmlData/message"), L"UpdateCloudList");
    EXPECT_EQ(xpath(panels[0].payload, L"/xmlData/payload"), doc);
    EXPECT_EQ(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud").size(), 1u);
    EXPECT_EQ(panel.preferences[L"com.orvane.wex.files/activeCloudId"], kPublicCloudId);
}

TEST_F(TqePrivateTest, CloudListDocumentPutsThePublicCloudFirst) {
    // The preference names a cloud in the coming list, so the choice is already made. When an
    // active cloud is missing from a list with several clouds, a dialog is shown and no list goes
    // out.
    panel.preferences[L"com.orvane.wex.files/activeCloudId"] = L"c1";
    ASSERT_TRUE(receive(L"[" + kFullCloud + L"]"));
    ASSERT_EQ(panel.sentNamed(L"UpdateCloudList").size(), 1u);
    const std::wstring doc = panel.sentNamed(L"UpdateCloudList")[0].payload;
    EXPECT_EQ(attribute(doc, L"/clouds", L"privateCloudCount"), L"1");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[0]/id"), kPublicCloudId);
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[1]/id"), L"c1");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[1]/isPrivate"), L"true");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[1]/assetStorageUri"), L"https://a");
    // The field viewUri leaves the manager under the element name fileViewUri.
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[1]/fileViewUri"), L"https://v");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[1]/jumpTargetClientId"), L"jc");
    EXPECT_EQ(xpath(doc, L"/clouds/cloud[1]/jumpTargetScope"), L"js");
}

// Receiving the same content again must be quiet: settling reports false and no broadcast goes
// out, so other panels are not told about a change that did not happen.
TEST_F(TqePrivateTest, UnchangedListIsNotTakenOverAgain) {
    panel.preferences[L"com.orvane.wex.files/activeCloudId"] = L"a";
    ASSERT_TRUE(receive(list({cloud(L"a", L"A", L"1")})));
    panel.clear();
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"a", L"A", L"1")}))));
    EXPECT_FALSE(refresh());
    EXPECT_FALSE(tqe.hasCloudListChanged());
    EXPECT_TRUE(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud").empty());

    // Only the etag moves from 1 to 2 while id and name stay. That alone must count as a change,
    // or updated cloud data would not be taken over.
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"a", L"A", L"2")}))));
    EXPECT_TRUE(refresh());
    EXPECT_EQ(tqe.getCloudInfo(L"a").etag, L"2");
    EXPECT_EQ(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud").size(), 1u);
}

// Settling must work with nothing received: it reports a change and announces the public cloud, so
// panels are not left without an active cloud until a list comes in.
TEST_F(TqePrivateTest, SettlingBeforeAnyCloudListAnnouncesThePublicCloud) {
    // Sign-in completes before the user context has brought a cloud list.
    EXPECT_TRUE(refresh());
    EXPECT_EQ(tqe.getActiveCloudId(), kPublicCloudId);
    EXPECT_EQ(panel.sentNamed(L"UpdateCloudList").size(), 1u);
    auto broadcasts = panel.sentNamed(L"any.wexo.app.UpdateActiveCloud");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(attribute(broadcasts[0].payload, L"/message/clouds", L"activeCloud"), kPublicCloudId);

    // The list that arrives later still replaces it.
    panel.clear();
    ASSERT_TRUE(receive(list({cloud(L"a", L"A")})));
    EXPECT_EQ(tqe.getCloudIds(), (std::vector<std::wstring>{kPublicCloudId, L"a"}));
    EXPECT_EQ(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud").size(), 1u);
}

// Settling without a new payload must not treat the absence of news as an empty list, which would
// drop the private clouds already taken over.
TEST_F(TqePrivateTest, SettlingAgainWithoutANewPayloadKeepsThePrivateClouds) {
    ASSERT_TRUE(receive(list({cloud(L"a", L"A"), cloud(L"b", L"B")})));
    // The count includes the public cloud: public, a and b make 3.
    ASSERT_EQ(tqe.cloudCount(), 3u);
    // Sign-in completes: the state is settled once more, with nothing new.
    EXPECT_FALSE(refresh());
    EXPECT_EQ(tqe.cloudCount(), 3u);
    EXPECT_EQ(tqe.getCloudInfo(L"b").name, L"B");

    // Private clouds only (public cloud not allowed) are not masked either.
    panel.panelFlags.quillbayEnabled = false;
    // The old list has to go before the changed flag is tried, so that the next one is taken over
    // under the new permissions.
    tqe.clearCloudState();
    ASSERT_TRUE(receive(list({cloud(L"a", L"A")})));
    EXPECT_EQ(tqe.getActiveCloudId(), L"a");
    refresh();
    EXPECT_EQ(tqe.getActiveCloudId(), L"a");
    // The events were not cleared in between, so this covers both halves of the test: no masked
    // event was sent at any point.
    EXPECT_TRUE(panel.events.empty());
}

// The stored choice is gone and three clouds remain: public, a and b. The manager must not pick
// one itself, so it asks, and until the answer comes it announces nothing and keeps the active id
// empty.
TEST_F(TqePrivateTest, ActiveCloudMissingFromAChangedListAsksTheUser) {
    panel.preferences[L"com.orvane.wex.files/activeCloudId"] = L"gone";
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"gone", L"Gone")}))));
    refresh();
    ASSERT_EQ(tqe.getActiveCloudId(), L"gone");
    panel.clear();

    ASSERT_TRUE(receive(list({cloud(L"a", L"A"), cloud(L"b", L"B")})));
    auto dialogs = panel.sentNamed(L"ShowChooseCloudDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    // The value false marks a choice forced by a changed list. A dialog that the user asked for
    // carries true.
    EXPECT_EQ(dialogs[0].payload, L"<isChangeCloudDialog>false</isChangeCloudDialog>");
    EXPECT_TRUE(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud").empty());
    EXPECT_TRUE(panel.sentNamed(L"UpdateCloudList").empty());
    EXPECT_EQ(tqe.getActiveCloudId(), L"");
}

TEST_F(TqePrivateTest, OneCloudLeftBecomesActiveWithoutADialog) {
    // With the public cloud off, the list with b alone leaves exactly one candidate. With it on
    // there would be two, and the choice would belong to the user.
    panel.panelFlags.quillbayEnabled = false;
    ASSERT_TRUE(receive(list({cloud(L"a", L"A"), cloud(L"b", L"B")})));
    tqe.setActiveCloud(L"a", L"A");
    panel.clear();
    ASSERT_TRUE(receive(list({cloud(L"b", L"B")})));
    EXPECT_TRUE(panel.sentNamed(L"ShowChooseCloudDialog").empty());
    EXPECT_EQ(tqe.getActiveCloudId(), L"b");
    EXPECT_EQ(panel.preferences[L"com.orvane.wex.files/activeCloudName"], L"B");
    ASSERT_EQ(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud").size(), 1u);
    EXPECT_EQ(attribute(panel.sentNamed(L"any.wexo.app.UpdateActiveCloud")[0].payload,
                        L"/message/clouds", L"activeCloud"),
              L"b");
}

// Clearing has to drop the received but unsettled list and the stored payload too. Otherwise the
// next settling could take over a1 for a different user.
TEST_F(TqePrivateTest, NextUserNeverSeesTheCloudsOfThePreviousOne) {
    // The first user's list arrives but is not settled before sign-out.
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"a1", L"A1")}))));
    tqe.clearCloudState();
    EXPECT_EQ(tqe.receivedCloudCount(), 0u);
    EXPECT_EQ(tqe.getLastPayload(), L"");

    ASSERT_TRUE(receive(list({cloud(L"b1", L"B1")})));
    auto ids = tqe.getCloudIds();
    EXPECT_EQ(ids, (std::vector<std::wstring>{kPublicCloudId, L"b1"}));

    // A second payload replaces the first rather than adding to it.
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"b2", L"B2")}))));
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"b3", L"B3")}))));
    // Only b3 counts. The public cloud is not part of the received list, so the figure is 1 here
    // and not 2.
    EXPECT_EQ(tqe.receivedCloudCount(), 1u);
}

// The public cloud is off and the list is empty, so no cloud remains even though private clouds
// are allowed. The panel reports itself masked, and the empty broadcast payload tells others that
// there is no active cloud.
TEST_F(TqePrivateTest, MaskedPanelBroadcastsNoCloud) {
    panel.panelFlags.quillbayEnabled = false;
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(L"[]")));
    EXPECT_TRUE(refresh());
    EXPECT_EQ(panel.events, std::vector<std::wstring>{L"WEXO_PANEL_MASKED"});
    auto broadcasts = panel.sentNamed(L"any.wexo.app.UpdateActiveCloud");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0].payload, L"");
    EXPECT_EQ(tqe.cloudCount(), 0u);
}

// A private list is received but not permitted. Settling must still succeed with the public cloud
// alone, so cloud "a" may not show up among the ids.
TEST_F(TqePrivateTest, PrivateCloudsOffFallsBackToThePublicCloud) {
    panel.panelFlags.tqepEnabled = false;
    ASSERT_TRUE(tqe.parseCloudFeatureData(entitlementResponse(list({cloud(L"a", L"A")}))));
    EXPECT_TRUE(refresh());
    EXPECT_EQ(tqe.getActiveCloudId(true), kPublicCloudId);
    EXPECT_EQ(tqe.getCloudIds(), std::vector<std::wstring>{kPublicCloudId});
    auto broadcasts = panel.sentNamed(L"any.wexo.app.UpdateActiveCloud");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(attribute(broadcasts[0].payload, L"/message/clouds", L"activeCloud"), kPublicCloudId);
    EXPECT_EQ(tqe.getLastBroadcastCloudId(), kPublicCloudId);
    // The id inside the broadcast is also kept by the manager, so both must match.
    EXPECT_EQ(xpath(broadcasts[0].payload, L"/message/requestid"), tqe.getLastBroadcastRequestId());
}

TEST_F(TqePrivateTest, ActiveCloudIsReadFromThePreferenceAndValidated) {
    panel.preferences[L"com.orvane.wex.files/activeCloudId"] = L"b";
    // Before any list is known, the stored preference is only a claim. Passing false hides it,
    // while passing true returns it unchecked.
    EXPECT_EQ(tqe.getActiveCloudId(false), L"");
    EXPECT_EQ(tqe.getActiveCloudId(true), L"b");
    // The preference must outlast this call, because the list received next has to bring b back as
    // the active cloud.
    tqe.clearCloudState();
    ASSERT_TRUE(receive(list({cloud(L"a", L"A"), cloud(L"b", L"B")})));
    EXPECT_EQ(tqe.getActiveCloudId(), L"b");
    EXPECT_EQ(tqe.getActiveCloudName(), L"B");
    std::wstring name;
    EXPECT_TRUE(tqe.getCloudName(kPublicCloudId, name));
    EXPECT_EQ(name, L"Tessaly");
    EXPECT_FALSE(tqe.getCloudName(L"unknown", name));
    // An unknown id gives an empty record rather than an error, so callers that need to tell the
    // difference use getCloudName and its result.
    EXPECT_EQ(tqe.getCloudInfo(L"unknown"), TqeCloudInfo{});
}

// The answer goes back to this sender id and version, recorded as OtherPanel_BL/2.0, and repeats
// the request id r-17 so that the asker can match it.
MessageRequest activeCloudRequest() {
    MessageRequest request;
    request.senderId = L"OtherPanel_BL";
    request.senderVersion = L"2.0";
    request.payload = L"<request><requestid>r-17</requestid></request>";
    return request;
}

TEST_F(TqePrivateTest, ActiveCloudRequestAnswers) {
    ASSERT_TRUE(receive(list({cloud(L"a", L"A")})));
    tqe.setActiveCloud(L"a", L"A");
    panel.clear();

    // Cloud "a" is active already, yet the first false, meaning sign-in is not complete, outranks
    // it and yields an error.
    tqe.handleGetActiveCloudRequest(activeCloudRequest(), false, false);
    auto answers = panel.sentNamed(L"any.app.GetActiveCloudResponse");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].target, L"OtherPanel_BL/2.0");
    EXPECT_EQ(attribute(answers[0].payload, L"/response/error", L"code"), L"Err_SignInPending");
    EXPECT_EQ(xpath(answers[0].payload, L"/response/requestid"), L"r-17");

    panel.clear();
    tqe.handleGetActiveCloudRequest(activeCloudRequest(), true, false);
    const std::wstring answer = panel.sentNamed(L"any.app.GetActiveCloudResponse").at(0).payload;
    EXPECT_EQ(xpath(answer, L"/response/type"), L"any.app.GetActiveCloudResponse");
    EXPECT_EQ(attribute(answer, L"/response/clouds", L"activeCloud"), L"a");
    EXPECT_EQ(attribute(answer, L"/response/clouds", L"trueCloudCount"), L"2");
    // The answer's clouds element holds the last payload as UTF-8 bytes in Base64. The expected
    // text is built through the same steps and turned back into a wide string for the comparison.
    std::string utf8 = StringUtils::toUTF8String(tqe.getLastPayload());
    std::string encoded;
    StringUtils::utilEncodeDataInBase64(reinterpret_cast<const unsigned char*>(utf8.data()),
                                        utf8.size(), encoded);
    EXPECT_EQ(xpath(answer, L"/response/clouds"), StringUtils::fromUTF8String(encoded));

    // During a switch the answer names the cloud being switched to.
    tqe.broadcastUpdateActiveCloud(kPublicCloudId, true);
    panel.clear();
    tqe.handleGetActiveCloudRequest(activeCloudRequest(), true, true);
    EXPECT_EQ(attribute(panel.sentNamed(L"any.app.GetActiveCloudResponse").at(0).payload,
                        L"/response/clouds", L"activeCloud"),
              kPublicCloudId);

    panel.clear();
    tqe.clearCloudState();
    tqe.handleGetActiveCloudRequest(activeCloudRequest(), true, false);
    EXPECT_EQ(attribute(panel.sentNamed(L"any.app.GetActiveCloudResponse").at(0).payload,
                        L"/response/error", L"code"),
              L"Err_NoCloudAvailable");

    panel.clear();
    // A request that cannot be read gets no answer at all, not even the error for missing clouds
    // that the cleared state would otherwise produce. Only the log shows it.
    MessageRequest broken = activeCloudRequest();
    broken.payload = L"<request>";
    tqe.handleGetActiveCloudRequest(broken, true, false);
    EXPECT_TRUE(panel.sent.empty());
    EXPECT_EQ(log.find(L"TqePrivate", L"Invalid Request XML").size(), 1u);
}

// Offering a choice needs at least two clouds. First there is only "a", so the request does
// nothing; later the public cloud joins it and the dialog opens.
TEST_F(TqePrivateTest, ChangeCloudRequestOpensTheDialogOnlyWithAChoice) {
    panel.panelFlags.quillbayEnabled = false;
    ASSERT_TRUE(receive(list({cloud(L"a", L"A")})));
    panel.clear();
    tqe.handleChangeActiveCloudRequest(L"<request/>");
    EXPECT_TRUE(panel.sent.empty());

    panel.panelFlags.quillbayEnabled = true;
    tqe.clearCloudState();
    ASSERT_TRUE(receive(list({cloud(L"a", L"A")})));
    tqe.setActiveCloud(L"a", L"A");
    panel.clear();
    // When the UI does not take the dialog message, the container is asked to show the window and
    // the dialog stays pending for the UI start.
    panel.uiTakesMessages = false;
    tqe.handleChangeActiveCloudRequest(L"<request/>");
    ASSERT_EQ(panel.sent.size(), 2u);
    EXPECT_EQ(panel.sent[0].name, L"ShowChooseCloudDialog");
    EXPECT_EQ(panel.sent[0].payload, L"<isChangeCloudDialog>true</isChangeCloudDialog>");
    EXPECT_EQ(panel.sent[1].name, L"ShowContainerWindow");
    EXPECT_EQ(panel.sent[1].target, L"7.2");
    EXPECT_TRUE(tqe.isChooseCloudDialogPending());

    // The UI start shows the pending dialog.
    panel.clear();
    panel.uiTakesMessages = true;
    // The pending dialog must remember why it was opened: it still carries true, as in the first
    // attempt.
    EXPECT_TRUE(tqe.showChooseCloudDialog());
    EXPECT_EQ(panel.sentNamed(L"ShowChooseCloudDialog").at(0).payload,
              L"<isChangeCloudDialog>true</isChangeCloudDialog>");
}

TEST_F(TqePrivateTest, SwitchNotificationQuotesTheCloudName) {
    panel.texts[L"$$$/Quillbay/CloudSwitchTitle"] = L"Switched";
    // Each @# pair of characters becomes a double quote and the placeholder becomes the cloud
    // name, which gives: Now syncing "Design Team".
    panel.texts[L"$$$/Quillbay/CloudSwitchSuccess"] = L"Now syncing @#<cloudName>@#.";
    panel.texts[L"$$$/Quillbay/CloudSwitchFailure"] = L"Could not switch";
    ASSERT_TRUE(receive(list({cloud(L"a", L"Design Team")})));
    tqe.setActiveCloud(L"a", L"Design Team");

    tqe.sendSwitchCloudNotification(L"a", false, false);
    ASSERT_EQ(panel.trays.size(), 1u);
    EXPECT_EQ(panel.trays[0].message, L"Now syncing \"Design Team\".");
    EXPECT_EQ(panel.trays[0].title, L"Switched");
    EXPECT_EQ(panel.trays[0].iconType, TrayNotificationData::kIconInfo);
    EXPECT_EQ(panel.trays[0].onActionMessage, L"TQEPrivateTrayNotificationClicked");

    // The second argument selects the failure text and the error icon. The id differs from the
    // active cloud "a", which is logged but does not hold back the notification.
    tqe.sendSwitchCloudNotification(kPublicCloudId, true, false);
    ASSERT_EQ(panel.trays.size(), 2u);
    EXPECT_EQ(panel.trays[1].iconType, TrayNotificationData::kIconError);
    EXPECT_EQ(panel.trays[1].message, L"Could not switch");
    EXPECT_EQ(log.find(L"TqePrivate", L"doesn't match with the current ActiveCloudID").size(), 1u);

    // Both calls must stay silent: the first through its last argument, the second because the
    // preference is "0". The count therefore remains 2.
    tqe.sendSwitchCloudNotification(L"a", false, true);
    panel.preferences[L"com.orvane.wex.notifications/files.general.showTrayNotifications"] = L"0";
    tqe.sendSwitchCloudNotification(L"a", false, false);
    EXPECT_EQ(panel.trays.size(), 2u);
}

TEST_F(TqePrivateTest, CloudStorageErrorFollowsTheJobOutcome) {
    struct Case {
        int jobResult;
        const wchar_t* message;
    };
    // Result 1 asks for the full error screen and 2 for the bar, while 3 shows nothing. The 0 row
    // stores no result, so it stands for a cloud without any recorded job.
    for (Case c : {Case{1, L"ShowErrorScreen"}, Case{2, L"ShowErrorBar"}, Case{3, nullptr},
                   Case{0, nullptr}}) {
        panel.clear();
        if (c.jobResult != 0) tqe.setJobCreationResult(L"a", c.jobResult);
        EXPECT_EQ(tqe.showCloudStorageError(L"a"), c.message != nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(panel.sent.empty());
        } else {
            ASSERT_EQ(panel.sent.size(), 1u);
            EXPECT_EQ(panel.sent[0].name, c.message);
            EXPECT_EQ(xpath(panel.sent[0].payload, L"/message/data"), L"Cloud Storage Error");
            EXPECT_EQ(xpath(panel.sent[0].payload, L"/message/cloudId"), L"a");
        }
        // Each round starts without results; otherwise the last row would still find the 3 stored
        // before it.
        tqe.clearJobCreationResults();
    }
    panel.clear();
    // Data state 0 raises the error without any job result. This payload has no cloud id, unlike
    // those in the loop.
    tqe.setCloudDataState(0);
    EXPECT_TRUE(tqe.showCloudStorageError(L"a"));
    EXPECT_EQ(panel.sent.at(0).payload, L"<data>Cloud Storage Error</data>");
}

// One thread replaces, settles and clears the lists while another reads them. The reader checks
// only that ids are not empty, since which clouds it meets depends on timing.
TEST_F(TqePrivateTest, ConcurrentPayloadsAndReadersShareTheLists) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The etag changes in every round, so each list differs from the last. The second id
        // cycles through b0, b1 and b2, which makes entries come and go. Clearing happens at
        // rounds 0, 50, 100 and 150, so the final round, 199, leaves a list behind.
        for (int i = 0; i < 200; ++i) {
            tqe.parseCloudFeatureData(
                entitlementResponse(list({cloud(L"a", L"A", std::to_wstring(i)),
                                          cloud(L"b" + std::to_wstring(i % 3), L"B")})));
            refresh();
            if (i % 50 == 0) tqe.clearCloudState();
        }
        // Set after the last round, this lets the reader leave its loop; without it the second
        // join would wait forever.
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            for (const auto& [id, info] : tqe.getCloudsMap()) EXPECT_FALSE(id.empty());
            tqe.getActiveCloudId();
            tqe.getActiveCloudName();
            tqe.hasCloudListChanged();
        }
    });
    writer.join();
    reader.join();
    EXPECT_GE(tqe.getCloudsMap().size(), 1u);
}
}  // namespace
