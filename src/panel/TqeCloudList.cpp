// Reading the entitlement response that lists the user's clouds.

#include <json/json.h>

#include <array>
#include <charconv>
#include <exception>
#include <memory>
#include <sstream>

#include "applet/Logging.h"
#include "panel/TqePrivate.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"TqePrivate";

// Deeper nesting than any cloud description needs; the reader refuses more
// instead of recursing without bound.
constexpr int kMaxJsonDepth = 64;

// The table, not the JSON value, decides how a path is treated: an object path is descended into
// and a leaf path is turned into text. An object that turns up at a leaf path therefore gives
// empty text.
enum class PathKind { kObject, kLeaf };

// Which member of the record a leaf fills; nullptr for the id.
using Member = std::wstring TqeCloudInfo::*;

// One accepted path, relative to the cloud object, with a dot before each level.
struct KnownPath {
    const char* path;
    PathKind kind;
    // Null in the object rows and in the id row. parseCloudJson goes through this pointer for the
    // other leaf rows without checking it, so a new leaf row must name a member.
    Member member;
    bool isId;
};

// A path without a row is skipped with everything below it, so a nested leaf needs rows for its
// parents too: .features.files.view.uri is reached through .features, .features.files and
// .features.files.view. The array size has to follow the number of rows. Too small does not
// compile, and too large leaves a row with a null path for findPath to compare.
const std::array<KnownPath, 21> kKnownPaths = {{
    {".id", PathKind::kLeaf, nullptr, true},
    {".etag", PathKind::kLeaf, &TqeCloudInfo::etag, false},
    {".private", PathKind::kLeaf, &TqeCloudInfo::isPrivate, false},
    {".name", PathKind::kLeaf, &TqeCloudInfo::name, false},
    {".features", PathKind::kObject, nullptr, false},
    {".features.assets", PathKind::kObject, nullptr, false},
    {".features.assets.storage", PathKind::kObject, nullptr, false},
    {".features.assets.storage.uri", PathKind::kLeaf, &TqeCloudInfo::assetStorageUri, false},
    {".features.files", PathKind::kObject, nullptr, false},
    {".features.files.sync", PathKind::kObject, nullptr, false},
    {".features.files.view", PathKind::kObject, nullptr, false},
    {".features.files.storage", PathKind::kObject, nullptr, false},
    {".features.files.sync.uri", PathKind::kLeaf, &TqeCloudInfo::syncUri, false},
    {".features.files.view.uri", PathKind::kLeaf, &TqeCloudInfo::viewUri, false},
    {".features.files.storage.uri", PathKind::kLeaf, &TqeCloudInfo::storageUri, false},
    {".parameters", PathKind::kObject, nullptr, false},
    {".parameters.quota", PathKind::kLeaf, &TqeCloudInfo::quota, false},
    {".parameters.jump", PathKind::kLeaf, &TqeCloudInfo::jump, false},
    {".parameters.sharelink", PathKind::kLeaf, &TqeCloudInfo::shareLink, false},
    {".parameters.jumpTargetClientId", PathKind::kLeaf, &TqeCloudInfo::jumpTargetClientId, false},
    {".parameters.jumpTargetScope", PathKind::kLeaf, &TqeCloudInfo::jumpTargetScope, false},
}};

// The match is exact and case-sensitive. The result points into the constant table, so it stays
// valid for callers; nullptr means that the path is not wanted.
const KnownPath* findPath(const std::string& path) {
    for (const KnownPath& known : kKnownPaths) {
        if (path == known.path) return &known;
    }
    return nullptr;
}

// Widens char by char without decoding, which is right for ASCII such as the digits of a formatted
// number but not for UTF-8 text.
std::wstring asciiToWide(const char* begin, const char* end) { return std::wstring(begin, end); }

// The text of a leaf value. Reals are written with the C formatting rules
// whatever locale the host process runs in.
std::wstring leafText(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
            return std::to_wstring(value.asLargestInt());
        case Json::uintValue:
            return std::to_wstring(value.asLargestUInt());
        case Json::realValue: {
            // The largest double has 309 digits before the point; with a sign, the point and three
            // decimals that makes 314 characters, so the buffer holds any finite value.
            char buffer[400];
            // Three decimals are always written: 2.5 becomes 2.500.
            auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble(),
                                        std::chars_format::fixed, 3);
            if (result.ec != std::errc()) return std::wstring();
            return asciiToWide(buffer, result.ptr);
        }
        case Json::stringValue: {
            std::wstring text;
            StringUtils::utf8ToNative(value.asString(), text);
            return text;
        }
        case Json::booleanValue:
            return value.asBool() ? L"true" : L"false";
        // Null, arrays and objects give empty text, so the record looks the same as when the
        // member is missing.
        default:
            return std::wstring();
    }
}

// Parses with the leniency of the reader's default features (comments
// allowed, any root; no trailing commas, no byte-order mark), but refuses
// trailing text and deep nesting. The reader reports too deep a document by
// throwing, which is caught here.
bool parseJson(const std::string& text, Json::Value& root, std::string& errors) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    // A bare number or string is accepted as a document too; parseCloudJson finds neither an array
    // nor an object in it and adds no cloud.
    builder["strictRoot"] = false;
    builder["allowTrailingCommas"] = false;
    builder["skipBom"] = false;
    builder["failIfExtra"] = true;
    builder["stackLimit"] = kMaxJsonDepth;
    try {
        // Created inside the try block, so the reader is freed even when parsing throws.
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
        return false;
    }
}

}  // namespace

// Works on local variables until the whole payload has been read and stores the result at the end.
// A false return leaves the received list, its flag and lastPayload as they were.
bool TqePrivate::parseCloudFeatureData(const std::wstring& responseXml) {
    XMLParser parser;
    if (!parser.initWithXMLString(responseXml)) {
        hostLog(kLogError, kComponent, L"",
                L"Inside parseCloudFeatureData: Input XML is not valid");
        return false;
    }
    std::wstring payload;
    if (!parser.stringValueForXQuery(L"//krt-response/payload", payload)) {
        std::wstring rootXml;
        XmlNode root;
        if (parser.getRootNode(root)) parser.getXMLStringOfNode(root, rootXml);
        hostLog(kLogError, kComponent, L"",
                L"Inside parseCloudFeatureData. Error response received in KRT-Response = %ls",
                rootXml);
        bool noClouds;
        {
            // This guard ends before sendToUI is called, and the lock is taken again just for the
            // state.
            platform::LockGuard guard(lock);
            noClouds = clouds.empty();
        }
        // The dialog is for a user who has no clouds to fall back on. State 0 records that the UI
        // did not take it; showCloudStorageError answers that state with the error screen.
        if (noClouds && !sendToUI(L"ShowErrorDialog", L"<data>Cloud Storage Error</data>")) {
            platform::LockGuard guard(lock);
            cloudDataState = 0;
        }
        return false;
    }
    if (payload.empty()) {
        hostLog(kLogInfo, kComponent, L"",
                L"Inside parseCloudFeatureData: User has no privateCloud");
    }

    std::string utf8;
    StringUtils::nativeToUTF8(payload, utf8);
    Json::Value root;
    std::string errors;
    if (!parseJson(utf8, root, errors)) {
        hostLog(kLogError, kComponent, L"",
                L"Cannot process request. Not able to parse json payload");
        return false;
    }

    TqeCloudMap parsed;
    // These take the values of a root that is a single object instead of an array. They are
    // dropped afterwards, so such a payload gives an empty list.
    TqeCloudInfo scratchRecord;
    std::wstring scratchId;
    parseCloudJson(root, std::string(), scratchRecord, scratchId, parsed);

    // The list replaces what an earlier payload left, so one user's clouds
    // never reach the next user's list.
    platform::LockGuard guard(lock);
    // These four change under one guard, so a reader never sees the new list with the old payload.
    // The clouds in use are not touched here: refreshCloudState compares the two lists and takes
    // the new one over. It needs state 3 for that comparison.
    cloudDataState = 3;
    lastPayload = payload;
    receivedClouds = std::move(parsed);
    hasFreshPayload = true;
    return true;
}

// Serves three levels through one recursion: the top-level array, a cloud object in it and the
// objects nested in a cloud. An empty path marks the first two; nested calls pass a longer path
// with the same record and id, so their leaves land in the cloud being read.
void TqePrivate::parseCloudJson(const Json::Value& value, const std::string& path,
                                TqeCloudInfo& record, std::wstring& id, TqeCloudMap& into) {
    if (value.isArray()) {
        // Only the elements of the top-level array are clouds; an array met
        // deeper down is a value of an unexpected type and is skipped.
        if (!path.empty()) return;
        for (Json::ArrayIndex index = 0; index < value.size(); ++index) {
            const Json::Value& element = value[index];
            if (!element.isObject()) {
                hostLog(kLogError, kComponent, L"",
                        L"Inside parseCloudJson: cloud entry %u is not an object, skipping it",
                        index);
                continue;
            }
            // A fresh record and id for each element, so a member missing from one cloud is not
            // filled from the one before.
            TqeCloudInfo cloud;
            std::wstring cloudId;
            parseCloudJson(element, std::string(), cloud, cloudId, into);
            // Covers a missing id as well as a null or empty one. A numeric id is accepted, as
            // leafText turns 12 into the text 12.
            if (cloudId.empty()) {
                hostLog(kLogError, kComponent, L"",
                        L"Inside parseCloudJson: cloud entry %u has no id, skipping it", index);
                continue;
            }
            // The first entry of an id stays.
            into.emplace(std::move(cloudId), std::move(cloud));
        }
        return;
    }
    if (!value.isObject()) return;
    for (const std::string& memberName : value.getMemberNames()) {
        // For example, .features.files and the member view give .features.files.view.
        const std::string memberPath = path + "." + memberName;
        const KnownPath* known = findPath(memberPath);
        if (known == nullptr) continue;
        const Json::Value& member = value[memberName];
        if (known->kind == PathKind::kObject) {
            // A value of another type at an object path does no harm: the nested call returns
            // without changing the record.
            parseCloudJson(member, memberPath, record, id, into);
            continue;
        }
        std::wstring text = leafText(member);
        if (known->isId) {
            id = std::move(text);
        } else {
            record.*(known->member) = std::move(text);
        }
    }
}
