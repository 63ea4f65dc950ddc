#include "applet/K4ConfigClient.h"

#include "applet/MessageRequest.h"
#include "applet/PayloadDocument.h"
#include "utils/FileUtils.h"
#include "utils/XMLParser.h"

namespace {
constexpr const wchar_t* kNamespacesQuery = L"//K4Config/config/namespace";
constexpr const wchar_t* kLinksQuery = L"//K4Config/redirections/hostRedirections/link";

// A configured value is the text of the entry's first child, with its
// character references resolved: callers pass it on (a URL to a browser),
// so "&amp;" in the file must reach them as "&". An entry holding markup
// keeps that markup.
std::wstring entryValue(XMLParser& parser, const XmlNode& entry) {
    pugi::xml_node first = entry.raw().first_child();
    if (!first) return std::wstring();
    if (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) {
        return XMLParser::textOf(first);
    }
    std::wstring markup;
    parser.getXMLStringOfNode(XmlNode(entry.document(), first), markup);
    return markup;
}
}  // namespace

K4ConfigClient::K4ConfigClient(HostSendCallback* sendCallbackSlot, const K4ConfigAppletInfo& info)
    : sendCallbackSlot_(sendCallbackSlot), info_(info) {}

bool K4ConfigClient::getLocalConfigXmlPath(std::wstring& reply) {
    PayloadDocument doc(L"k4prefs");
    if (!doc.isValid()) return false;
    doc.add(L"appID", info_.appID);
    sendToApplet(L"GetLocalConfigXmlPath", doc.text(), reply);
    return true;
}

void K4ConfigClient::sendToApplet(const std::wstring& messageName, const std::wstring& payload,
                                  std::wstring& reply) {
    MessageRequest request;
    request.targetKind = L"Applet";
    request.targetId = info_.targetId;
    request.targetVersion = info_.targetVersion;
    request.senderId = info_.id;
    request.senderVersion = info_.version;
    request.senderInstanceId = info_.instanceId;
    request.messageName = messageName;
    request.payload = payload;
    request.isAsync = 0;
    SendHostMessage(sendCallbackSlot_, reply, request);
}

bool K4ConfigClient::load() {
    std::wstring reply;
    if (!getLocalConfigXmlPath(reply)) return false;
    std::wstring path;
    {
        XMLParser replyParser;
        if (!replyParser.initWithXMLString(reply)) return false;
        if (!replyParser.stringValueForXQuery(L"//output", path) || path.empty()) return false;
    }

    XMLParser parser;
    if (!parser.initWithXMLPath(path)) return false;

    platform::LockGuard lock(mutex_);
    if (configText_.empty()) FileUtils::readFileContents(path, configText_);

    long namespaceCount = 0;
    XmlNodeList namespaceNodes = parser.getNodeListForXQuery(kNamespacesQuery, &namespaceCount);
    for (long i = 0; i < namespaceCount; ++i) {
        XmlNode node = namespaceNodes.item(i);
        const std::map<std::wstring, std::wstring> attributes = parser.getAttrsMapOfNode(node);
        auto name = attributes.find(L"name");
        if (name == attributes.end()) continue;
        // A namespace met twice is merged; the first value of a key stays.
        std::map<std::wstring, std::wstring>& entries = namespaces_[name->second];
        for (pugi::xml_node child = node.raw().first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            XmlNode entry(node.document(), child);
            std::wstring value = entryValue(parser, entry);
            if (value.empty()) continue;
            const std::map<std::wstring, std::wstring> entryAttributes =
                parser.getAttrsMapOfNode(entry);
            auto key = entryAttributes.find(L"name");
            entries.emplace(key == entryAttributes.end() ? std::wstring() : key->second,
                            std::move(value));
        }
    }

    long linkCount = 0;
    parser.getNodeListForXQuery(kLinksQuery, &linkCount);
    for (long i = 0; i < linkCount; ++i) {
        // Positions in the module's queries count from 0.
        const std::wstring link = std::wstring(kLinksQuery) + L"[" + std::to_wstring(i) + L"]";
        std::wstring from;
        std::wstring to;
        if (parser.stringValueForXQuery(link + L"/from", from) &&
            parser.stringValueForXQuery(link + L"/to", to) && !from.empty() && !to.empty()) {
            redirections_.emplace(std::move(from), std::move(to));
        }
    }
    return true;
}

void K4ConfigClient::getValue(std::wstring& value, const std::wstring& nameSpace,
                              const std::wstring& key) {
    value.clear();
    platform::LockGuard lock(mutex_);
    auto entries = namespaces_.find(nameSpace);
    if (entries == namespaces_.end()) return;
    auto found = entries->second.find(key);
    if (found != entries->second.end()) value = found->second;
}

std::map<std::wstring, std::wstring> K4ConfigClient::redirections() {
    platform::LockGuard lock(mutex_);
    return redirections_;
}

std::wstring K4ConfigClient::configText() {
    platform::LockGuard lock(mutex_);
    return configText_;
}
