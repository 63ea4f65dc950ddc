// The panel's texts come from the hub's localisation service; this file asks
// for them, keeps them, and builds number and size texts from the localised
// unit names.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "applet/AppletIds.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Platform.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QuillbayBLLocalizationMessageProcessor";
constexpr const wchar_t* kLocalizationService = L"LocManager_CoreExt";
constexpr const wchar_t* kLocalizationServiceVersion = L"1.0";
constexpr const wchar_t* kLocalizeMessage = L"LocalizeData";
// Requested with the batch although nothing reads it.
constexpr const wchar_t* kHomeFeedKey = L"$$$/Quillbay/PreferencesHomeFeed=Home Feed";
constexpr const wchar_t* kSizePlaceholder = L"@#<space>@#";

// The "LocalizeData" document asking for the given keys.
std::wstring buildLocalizeRequest(const std::wstring& dictionaryPath,
                                  const std::vector<const wchar_t*>& keys) {
    PayloadDocument request(L"localize");
    if (!request.isValid()) return {};
    request.add(L"appletID", kQuillbayUIId);
    request.add(L"appletVersion", L"1.0");
    request.add(L"path", dictionaryPath);
    XmlElement list;
    if (!request.add(L"localizeData", L"", request.root(), list)) return {};
    for (const wchar_t* key : keys) request.add(L"data", key, list);
    return request.text();
}

}  // namespace

std::wstring QuillbayBLMessageProcessor::localizationDictionaryPath() const {
    return appletDIR + platform::kPathSeparator + L"resource" + platform::kPathSeparator +
           L"Dictionary";
}

bool QuillbayBLMessageProcessor::requestLocalizedStrings() {
    std::vector<const wchar_t*> keys;
    for (const LocalizedTextKey& entry : SyncStateModel::textKeys()) {
        if (!(entry.flags & kTextSingle)) keys.push_back(entry.key);
    }
    for (const LocalizedTextKey& entry : PanelPreferences::textKeys()) {
        if (!(entry.flags & kTextSingle)) keys.push_back(entry.key);
    }
    keys.push_back(kHomeFeedKey);

    std::wstring reply;
    sendToApplet(reply, kLocalizationService, kLocalizationServiceVersion, kLocalizeMessage,
                 buildLocalizeRequest(localizationDictionaryPath(), keys));

    XMLParser parser;
    if (reply.empty() || !parser.initWithXMLString(reply)) return true;
    long count = 0;
    XmlNodeList nodes = parser.getNodeListForXQuery(L"//localizedData/data", &count);
    std::map<std::wstring, std::wstring> texts;
    for (long i = 0; i < count; ++i) {
        XmlElement node = parser.getNodeAtIndexFromNodeList(nodes, i);
        if (!node) continue;
        std::wstring key = parser.getAttrsMapOfNode(node)[L"toLocalize"];
        texts[key] = XMLParser::textOf(node.raw());
    }
    PanelStateGuard lock(this);
    for (auto& [key, text] : texts) localizedTextCache[key] = std::move(text);
    return true;
}

std::wstring QuillbayBLMessageProcessor::getLocalizedString(const std::wstring& key,
                                                            const std::wstring& dictionaryPath) {
    {
        PanelStateGuard lock(this);
        if (auto it = localizedTextCache.find(key); it != localizedTextCache.end()) {
            return it->second;
        }
    }
    std::wstring reply;
    sendToApplet(reply, kLocalizationService, kLocalizationServiceVersion, kLocalizeMessage,
                 buildLocalizeRequest(dictionaryPath, {key.c_str()}));
    XMLParser parser;
    if (reply.empty() || !parser.initWithXMLString(reply)) return {};
    XmlElement node = parser.getNodeForXQuery(L"//localizedData/data");
    if (!node) return {};
    return XMLParser::textOf(node.raw());
}

void QuillbayBLMessageProcessor::initLocalization() {
    hostLog(kLogTrace, kComponent, L"", L"initLocalization");
    requestLocalizedStrings();
    const std::wstring dictionaryPath = localizationDictionaryPath();
    const auto keys = SyncStateModel::textKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::wstring text = getLocalizedString(keys[i].key, dictionaryPath);
        // The UI shows these texts as markup.
        if (keys[i].flags & kTextLineBreaks) StringUtils::replaceAll(text, L"\n", L"<br/>");
        syncState.setText(static_cast<SyncText>(i), std::move(text));
    }
}

void QuillbayBLMessageProcessor::initPrefsLocalization() {
    hostLog(kLogTrace, kComponent, L"", L"initPrefsLocalization done");
    const std::wstring dictionaryPath = localizationDictionaryPath();
    const auto keys = PanelPreferences::textKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        preferences.setText(static_cast<PrefText>(i),
                            getLocalizedString(keys[i].key, dictionaryPath));
    }
    hostLog(kLogTrace, kComponent, L"", L"initPrefsLocalization done");
}

bool QuillbayBLMessageProcessor::formatOneDecimal(std::wstring& out, double value) {
    // Rounded in tenths as an integer, so that 2.25 gives 2.3 rather than
    // whatever 2.3 * 10 comes to in binary floating point.
    const long long tenths = std::llround(value * 10.0);
    const long long integerPart = tenths / 10;
    const long long digit = tenths % 10;
    out = StringUtils::decimalText(integerPart);
    if (digit > 0) {
        out += syncState.text(SyncText::DecimalSeperator);
        out += StringUtils::decimalText(digit);
    }
    return true;
}

void QuillbayBLMessageProcessor::formatByteSize(std::wstring& out, std::uint64_t bytes) {
    constexpr std::uint64_t kKB = 1024;
    constexpr std::uint64_t kMB = kKB * 1024;
    constexpr std::uint64_t kGB = kMB * 1024;
    constexpr std::uint64_t kTB = kGB * 1024;
    std::wstring number;
    std::wstring unit;
    if (bytes < kKB) {
        number = StringUtils::decimalText(static_cast<std::int64_t>(bytes));
        unit = syncState.text(SyncText::BytesText);
    } else {
        SyncText unitText = SyncText::TBText;
        std::uint64_t divisor = kTB;
        if (bytes < kMB) {
            unitText = SyncText::KBText;
            divisor = kKB;
        } else if (bytes < kGB) {
            unitText = SyncText::MBText;
            divisor = kMB;
        } else if (bytes < kTB) {
            unitText = SyncText::GBText;
            divisor = kGB;
        }
        formatOneDecimal(number, static_cast<double>(bytes) / static_cast<double>(divisor));
        unit = syncState.text(unitText);
    }
    StringUtils::replaceAll(unit, kSizePlaceholder, number);
    out = std::move(unit);
}
