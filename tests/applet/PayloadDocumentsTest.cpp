#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DocumentReader.h"
#include "applet/AlertData.h"
#include "applet/AlertWithListData.h"
#include "applet/JumpUrlData.h"
#include "applet/NotificationIconData.h"
#include "applet/StatusBarData.h"
#include "applet/TrayNotificationData.h"

namespace {

using Names = std::vector<std::wstring>;
const Names kReceiverChildren = {L"id", L"version", L"instanceId"};

struct LayoutCase {
    const char* label;
    std::function<std::wstring()> build;
    std::wstring root;
    Names children;
};

TEST(PayloadDocumentsTest, ElementsComeInTheirFixedOrderWithoutDeclaration) {
    const std::vector<LayoutCase> cases = {
        {"AlertData",
         [] { return AlertData().toXML(); },
         L"AlertData",
         {L"showIcon", L"iconType", L"titleText", L"alertText", L"isModal", L"isAutoRetry",
          L"onActionMessage", L"context", L"okText", L"cancelText", L"visibilityState",
          L"ActionReceiverClientInfo"}},
        {"AlertWithListData",
         [] { return AlertWithListData().toXML(); },
         L"AlertWithList",
         {L"type", L"title", L"heading", L"subHeading", L"picture", L"linkText", L"iconType",
          L"onActionMessage", L"sendViaMainThread", L"context", L"ActionReceiverClientInfo",
          L"okText", L"cancelText", L"tertiatyButtonText", L"messages"}},
        {"JumpUrlData",
         [] { return JumpUrlData().toXML(); },
         L"JumpUrlData",
         {L"clientId", L"redirectURI", L"scope", L"responseType", L"proxyUserName",
          L"proxyPassword", L"errorHandlingEnabled"}},
        {"NotificationIconData",
         [] { return NotificationIconData().toXML(); },
         L"NotificationIconData",
         {L"iconType", L"showCount", L"count"}},
        {"StatusBarData",
         [] { return StatusBarData().toXML(); },
         L"StatusBar",
         {L"message", L"progress", L"actionText", L"imageType", L"actionType", L"onActionMessage",
          L"context", L"ActionReceiverClientInfo"}},
        {"TrayNotificationData",
         [] { return TrayNotificationData().toXML(); },
         L"TrayNotificationData",
         {L"iconType", L"title", L"message", L"notificationID", L"activityRequired",
          L"onActionMessage", L"context", L"contextHasLocalizationInfo",
          L"ActionReceiverClientInfo"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring text = c.build();
        EXPECT_EQ(text.rfind(L"<?xml", 0), std::wstring::npos) << "no declaration";
        DocumentReader doc(text);
        ASSERT_TRUE(doc.loaded()) << text;
        EXPECT_EQ(doc.rootName(), c.root);
        EXPECT_EQ(doc.childNames(), c.children);
        if (doc.has("ActionReceiverClientInfo")) {
            EXPECT_EQ(doc.childNames("ActionReceiverClientInfo"), kReceiverChildren);
            EXPECT_EQ(doc.text("ActionReceiverClientInfo"), L"");
        }
    }
}

// A builder of the record's document with one field set to the value.
template <typename Record>
std::function<std::wstring(int)> withField(int Record::*field) {
    return [field](int value) {
        Record record;
        record.*field = value;
        return record.toXML();
    };
}

struct EnumCase {
    const char* label;
    std::function<std::wstring(int)> build;  // document with the field set to the value
    const char* element;
    std::map<int, std::wstring> expected;
};

TEST(PayloadDocumentsTest, EnumeratedFieldsAreWrittenAsTheirNames) {
    const std::vector<EnumCase> cases = {
        {"AlertData.visibilityState",
         withField(&AlertData::visibilityState),
         "visibilityState",
         {{0, L"modal"},
          {1, L"hide_modal"},
          {2, L"hide_no_network"},
          {3, L"no_network"},
          {4, L"signin"},
          {5, L"generic"},
          {6, L"no_network_retryafter"},
          {7, L"no_network"},
          {-1, L"no_network"}}},
        {"AlertData.iconType",
         withField(&AlertData::iconType),
         "iconType",
         {{0, L"warn"}, {1, L"panel"}, {2, L"panel"}, {-1, L"panel"}}},
        {"AlertWithListData.type",
         withField(&AlertWithListData::type),
         "type",
         {{0, L"float"},
          {1, L"modal"},
          {2, L"modal_noTitle"},
          {3, L"modal_noTitle_float"},
          {4, L"modal"},
          {-1, L"modal"}}},
        {"AlertWithListData.iconType",
         withField(&AlertWithListData::iconType),
         "iconType",
         {{0, L"AppsError"},
          {1, L"FontsError"},
          {2, L"FilesError"},
          {3, L"AppsError"},
          {4, L"App"},
          {5, L"AppsError"},
          {-1, L"AppsError"}}},
        {"AlertListMessage.iconType",
         [](int v) {
             AlertWithListData d;
             AlertListMessage m;
             m.iconType = v;
             d.messages.push_back(m);
             return d.toXML();
         },
         "messages/message/iconType",
         {{0, L"none"}, {1, L"warning"}, {2, L"warning"}, {-1, L"warning"}}},
        {"NotificationIconData.iconType",
         withField(&NotificationIconData::iconType),
         "iconType",
         {{0, L"sync"},
          {1, L"syncerror"},
          {2, L"badge"},
          {3, L"syncpaused"},
          {4, L"offline"},
          {5, L"normal"},
          {-1, L"normal"}}},
        {"StatusBarData.imageType",
         withField(&StatusBarData::imageType),
         "imageType",
         {{0, L"none"}, {1, L"spinner"}, {2, L"pause"}, {5, L"none"}, {-1, L"none"}}},
        {"StatusBarData.actionType",
         withField(&StatusBarData::actionType),
         "actionType",
         {{0, L"none"}, {1, L"pause"}, {2, L"resume"}, {3, L"text"}, {4, L"none"}, {-1, L"none"}}},
        {"TrayNotificationData.iconType",
         withField(&TrayNotificationData::iconType),
         "iconType",
         {{0, L"info"}, {1, L"warning"}, {2, L"error"}, {3, L"app"}, {4, L"info"}, {-1, L"info"}}},
    };
    for (const EnumCase& c : cases) {
        for (const auto& [value, name] : c.expected) {
            SCOPED_TRACE(std::string(c.label) + " = " + std::to_string(value));
            DocumentReader doc(c.build(value));
            ASSERT_TRUE(doc.loaded());
            EXPECT_EQ(doc.text(c.element), name);
        }
    }
}

struct DefaultsCase {
    const char* label;
    std::function<std::wstring()> build;
    std::map<std::string, std::wstring> expected;  // every element not listed is empty
};

TEST(PayloadDocumentsTest, NewRecordsSerialiseTheirDefaults) {
    const std::vector<DefaultsCase> cases = {
        {"AlertData",
         [] { return AlertData().toXML(); },
         {{"showIcon", L"false"},
          {"iconType", L"panel"},
          {"isModal", L"false"},
          {"isAutoRetry", L"false"},
          {"visibilityState", L"no_network"}}},
        {"AlertWithListData",
         [] { return AlertWithListData().toXML(); },
         {{"type", L"modal"}, {"iconType", L"AppsError"}, {"sendViaMainThread", L"false"}}},
        {"JumpUrlData", [] { return JumpUrlData().toXML(); }, {{"errorHandlingEnabled", L"false"}}},
        {"NotificationIconData",
         [] { return NotificationIconData().toXML(); },
         {{"iconType", L"sync"}, {"showCount", L"false"}, {"count", L"0"}}},
        {"StatusBarData",
         [] { return StatusBarData().toXML(); },
         {{"imageType", L"none"}, {"actionType", L"none"}}},
        {"TrayNotificationData",
         [] { return TrayNotificationData().toXML(); },
         {{"iconType", L"info"},
          {"activityRequired", L"false"},
          {"contextHasLocalizationInfo", L"false"}}},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE(c.label);
        DocumentReader doc(c.build());
        ASSERT_TRUE(doc.loaded());
        for (pugi::xml_node child : doc.node("").children()) {
            const std::string name = child.name();
            auto it = c.expected.find(name);
            const std::wstring want = it == c.expected.end() ? L"" : it->second;
            EXPECT_EQ(doc.text(name), want) << name;
        }
        if (doc.has("ActionReceiverClientInfo")) {
            for (const char* sub :
                 {"ActionReceiverClientInfo/id", "ActionReceiverClientInfo/version",
                  "ActionReceiverClientInfo/instanceId"}) {
                EXPECT_EQ(doc.text(sub), L"") << sub;
            }
        }
    }
}

// Each text field gets a value of its own holding the characters the XML
// service must escape; the parser reads every one back unchanged and in the
// element it belongs to.
std::wstring tricky(const std::wstring& field) { return field + L" & <b>\"x\"</b> 'y' &amp;"; }

struct TextCase {
    const char* label;
    std::function<std::wstring()> build;
    std::vector<std::string> elements;  // each holds tricky(<its name>)
};

TEST(PayloadDocumentsTest, TextFieldsSurviveEscapingInTheirOwnElements) {
    const std::vector<TextCase> cases = {
        {"AlertData",
         [] {
             AlertData d;
             d.titleText = tricky(L"titleText");
             d.alertText = tricky(L"alertText");
             d.onActionMessage = tricky(L"onActionMessage");
             d.context = tricky(L"context");
             d.okText = tricky(L"okText");
             d.cancelText = tricky(L"cancelText");
             d.actionReceiver = {tricky(L"id"), tricky(L"version"), tricky(L"instanceId")};
             return d.toXML();
         },
         {"titleText", "alertText", "onActionMessage", "context", "okText", "cancelText",
          "ActionReceiverClientInfo/id", "ActionReceiverClientInfo/version",
          "ActionReceiverClientInfo/instanceId"}},
        {"AlertWithListData",
         [] {
             AlertWithListData d;
             d.title = tricky(L"title");
             d.heading = tricky(L"heading");
             d.subHeading = tricky(L"subHeading");
             d.picture = tricky(L"picture");
             d.linkText = tricky(L"linkText");
             d.onActionMessage = tricky(L"onActionMessage");
             d.context = tricky(L"context");
             d.okText = tricky(L"okText");
             d.cancelText = tricky(L"cancelText");
             d.tertiatyButtonText = tricky(L"tertiatyButtonText");
             d.actionReceiver = {tricky(L"id"), tricky(L"version"), tricky(L"instanceId")};
             return d.toXML();
         },
         {"title", "heading", "subHeading", "picture", "linkText", "onActionMessage", "context",
          "okText", "cancelText", "tertiatyButtonText", "ActionReceiverClientInfo/id",
          "ActionReceiverClientInfo/version", "ActionReceiverClientInfo/instanceId"}},
        {"JumpUrlData",
         [] {
             JumpUrlData d;
             d.clientId = tricky(L"clientId");
             d.redirectURI = tricky(L"redirectURI");
             d.scope = tricky(L"scope");
             d.responseType = tricky(L"responseType");
             d.proxyUserName = tricky(L"proxyUserName");
             d.proxyPassword = tricky(L"proxyPassword");
             d.errorHandlingEnabled = tricky(L"errorHandlingEnabled");
             return d.toXML();
         },
         {"clientId", "redirectURI", "scope", "responseType", "proxyUserName", "proxyPassword",
          "errorHandlingEnabled"}},
        {"StatusBarData",
         [] {
             StatusBarData d;
             d.message = tricky(L"message");
             d.progress = tricky(L"progress");
             d.actionText = tricky(L"actionText");
             d.onActionMessage = tricky(L"onActionMessage");
             d.context = tricky(L"context");
             d.actionReceiver = {tricky(L"id"), tricky(L"version"), tricky(L"instanceId")};
             return d.toXML();
         },
         {"message", "progress", "actionText", "onActionMessage", "context",
          "ActionReceiverClientInfo/id", "ActionReceiverClientInfo/version",
          "ActionReceiverClientInfo/instanceId"}},
        {"TrayNotificationData",
         [] {
             TrayNotificationData d;
             d.title = tricky(L"title");
             d.message = tricky(L"message");
             d.notificationID = tricky(L"notificationID");
             d.onActionMessage = tricky(L"onActionMessage");
             d.context = tricky(L"context");
             d.actionReceiver = {tricky(L"id"), tricky(L"version"), tricky(L"instanceId")};
             return d.toXML();
         },
         {"title", "message", "notificationID", "onActionMessage", "context",
          "ActionReceiverClientInfo/id", "ActionReceiverClientInfo/version",
          "ActionReceiverClientInfo/instanceId"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        DocumentReader doc(c.build());
        ASSERT_TRUE(doc.loaded());
        for (const std::string& element : c.elements) {
            const std::string leaf = element.substr(element.rfind('/') + 1);
            EXPECT_EQ(doc.text(element), tricky(StringUtils::fromUTF8String(leaf))) << element;
        }
    }
}

TEST(PayloadDocumentsTest, BooleansAndNumbersAreWrittenAsText) {
    AlertData alert;
    alert.showIcon = true;
    alert.isModal = true;
    alert.isAutoRetry = true;
    DocumentReader a(alert.toXML());
    EXPECT_EQ(a.text("showIcon"), L"true");
    EXPECT_EQ(a.text("isModal"), L"true");
    EXPECT_EQ(a.text("isAutoRetry"), L"true");

    AlertWithListData list;
    list.sendViaMainThread = true;
    EXPECT_EQ(DocumentReader(list.toXML()).text("sendViaMainThread"), L"true");

    TrayNotificationData tray;
    tray.activityRequired = true;
    tray.contextHasLocalizationInfo = true;
    DocumentReader t(tray.toXML());
    EXPECT_EQ(t.text("activityRequired"), L"true");
    EXPECT_EQ(t.text("contextHasLocalizationInfo"), L"true");

    struct IconCase {
        int type;
        bool showCount;
        int count;
        std::wstring iconType, showCountText, countText;
    };
    for (const IconCase& c : std::vector<IconCase>{
             {2, true, 7, L"badge", L"true", L"7"},
             {2, false, 12, L"badge", L"false", L"12"},  // the count goes out unshown too
             {0, true, -3, L"sync", L"true", L"-3"},
             {9, true, 2147483647, L"normal", L"true", L"2147483647"},
         }) {
        NotificationIconData icon;
        icon.iconType = c.type;
        icon.showCount = c.showCount;
        icon.count = c.count;
        DocumentReader doc(icon.toXML());
        EXPECT_EQ(doc.text("iconType"), c.iconType);
        EXPECT_EQ(doc.text("showCount"), c.showCountText);
        EXPECT_EQ(doc.text("count"), c.countText);
    }
}

TEST(PayloadDocumentsTest, AlertListHoldsOneMessagePerEntryInOrder) {
    AlertWithListData empty;
    DocumentReader none(empty.toXML());
    ASSERT_TRUE(none.has("messages"));
    EXPECT_TRUE(none.childNames("messages").empty());

    AlertWithListData two;
    AlertListMessage first;
    first.heading = L"first & <one>";
    first.subHeading = L"sub1";
    first.linkText = L"link1";
    first.context = L"ctx1";
    first.onActionMessage = L"act1";
    first.iconType = AlertListMessage::kIconWarning;
    AlertListMessage second;
    second.heading = L"second";
    second.iconType = AlertListMessage::kIconNone;
    two.messages = {first, second};

    DocumentReader doc(two.toXML());
    ASSERT_EQ(doc.childNames("messages"), (Names{L"message", L"message"}));
    const std::vector<pugi::xml_node> entries = doc.elements("messages");
    const pugi::xml_node m1 = entries[0];
    const pugi::xml_node m2 = entries[1];
    const Names entryChildren = {L"heading",  L"subHeading", L"linkText",
                                 L"iconType", L"context",    L"onActionMessage"};
    EXPECT_EQ(DocumentReader::childNamesOf(m1), entryChildren);
    EXPECT_EQ(DocumentReader::childNamesOf(m2), entryChildren);
    const auto text = &DocumentReader::textOf;
    EXPECT_EQ(text(m1, "heading"), L"first & <one>");
    EXPECT_EQ(text(m1, "subHeading"), L"sub1");
    EXPECT_EQ(text(m1, "linkText"), L"link1");
    EXPECT_EQ(text(m1, "iconType"), L"warning");
    EXPECT_EQ(text(m1, "context"), L"ctx1");
    EXPECT_EQ(text(m1, "onActionMessage"), L"act1");
    EXPECT_EQ(text(m2, "heading"), L"second");
    EXPECT_EQ(text(m2, "iconType"), L"none");
    EXPECT_EQ(text(m2, "context"), L"");
}

}  // namespace
