#include "data/KOVClient.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/Files.h"
#include "utils/StringUtils.h"

namespace {

constexpr const char* kInstallDirKey = "InstallDir";

// A session and the lock that makes its calls one at a time.
struct LockedSession {
    std::mutex mutex;
    KOVDBSession session;
};

struct SessionEntry {
    std::unique_ptr<char[]> handle;
    std::shared_ptr<LockedSession> session;
};

struct SessionTable {
    std::mutex mutex;
    std::map<KOVDBHandle, SessionEntry> sessions;
};

// Made on first use and never destroyed, so a session closed late in the
// process's exit still finds it.
SessionTable& sessionTable() {
    static SessionTable* table = new SessionTable;
    return *table;
}

// A session stays alive while a call holds it, even when another thread
// destroys it meanwhile.
std::shared_ptr<LockedSession> findSession(KOVDBHandle handle) {
    SessionTable& table = sessionTable();
    std::lock_guard lock(table.mutex);
    auto it = table.sessions.find(handle);
    return it == table.sessions.end() ? nullptr : it->second.session;
}

// A query the database could not run, as opposed to one that found nothing
// or was never asked.
bool isQueryFailure(int code) {
    return code != kKovSuccess && code != kKovNotFound && code != kKovNullArgument &&
           code != kKovNoSession;
}

std::unique_ptr<char[]> copyText(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// A product's meta value, handed out through the session (empty when the
// lookup failed) and returned in value.
int handOutMetaValue(KOVDBHandle handle, const char* productCode, const char* version, int bitness,
                     const char* key, const char** out, std::string& value) {
    if (productCode == nullptr || version == nullptr || out == nullptr) return kKovNullArgument;
    std::shared_ptr<LockedSession> session = findSession(handle);
    if (!session) return kKovNoSession;
    std::lock_guard lock(session->mutex);
    const int code =
        session->session.communicator->getMetaValue(productCode, version, bitness, key, value);
    if (code != kKovSuccess) value.clear();
    *out = session->session.keep(value);
    return code;
}

}  // namespace

const char* KOVDBSession::keep(const std::string& text) {
    handedOut.push_back(copyText(text));
    return handedOut.back().get();
}

int kovDbCreateSession(int writable, KOVDBHandle* handle, int busyTimeoutMs) {
    if (handle == nullptr) return kKovNullArgument;
    std::wstring guid;
    StringUtils::createGUIDString(guid);
    std::unique_ptr<char[]> text = copyText(StringUtils::toUTF8String(guid));

    auto session = std::make_shared<LockedSession>();
    session->session.communicator = std::make_unique<KOVWrapper::KOVDBCommunicator>(busyTimeoutMs);
    const int code = session->session.communicator->init(writable != 0);
    if (code != kKovSuccess) return code;

    const KOVDBHandle key = text.get();
    SessionTable& table = sessionTable();
    std::lock_guard lock(table.mutex);
    table.sessions[key] = SessionEntry{std::move(text), std::move(session)};
    *handle = key;
    return kKovSuccess;
}

int kovDbDestroySession(KOVDBHandle handle) {
    SessionEntry entry;
    {
        SessionTable& table = sessionTable();
        std::lock_guard lock(table.mutex);
        auto it = table.sessions.find(handle);
        if (it == table.sessions.end()) return kKovNoSession;
        entry = std::move(it->second);
        table.sessions.erase(it);
    }
    // Closed outside the table's lock: closing may wait for a busy file.
    return kKovSuccess;
}

bool kovDbHasSession(KOVDBHandle handle) { return findSession(handle) != nullptr; }

std::vector<std::string> splitKovList(const std::string& list) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
        std::string piece;
        while (i < list.size() && list[i] != ',') {
            if (list[i] == '\\' && i + 1 < list.size() &&
                (list[i + 1] == '\\' || list[i + 1] == ',')) {
                ++i;
            }
            piece += list[i++];
        }
        pieces.push_back(std::move(piece));
        if (i < list.size()) ++i;  // the comma
    }
    return pieces;
}

int kovDbGetProductInstalledVersions(KOVDBHandle handle, const char* productCode, int bitness,
                                     const char* languageFilter, const char** versions) {
    if (productCode == nullptr || versions == nullptr) return kKovNullArgument;
    std::shared_ptr<LockedSession> session = findSession(handle);
    if (!session) return kKovNoSession;

    std::string list;
    int code = kKovSuccess;
    {
        std::lock_guard lock(session->mutex);
        code = session->session.communicator->getInstalledVersions(productCode, bitness,
                                                                   languageFilter, list);
    }
    if (code != kKovSuccess) list.clear();
    // The first query that failed; with no version left it is the answer, so
    // a busy or broken file is not taken for one with nothing installed.
    int failure = isQueryFailure(code) ? code : kKovSuccess;

    std::string installed;
    bool any = false;
    for (const std::string& version : splitKovList(list)) {
        std::shared_ptr<LockedSession> current = findSession(handle);
        if (!current) continue;
        int status = kKovNotFound;
        {
            std::lock_guard lock(current->mutex);
            status =
                current->session.communicator->getStatus(productCode, version.c_str(), bitness);
        }
        const char* folder = nullptr;
        if (status == kKovSuccess)
            status =
                kovDbGetProductInstallDir(handle, productCode, version.c_str(), bitness, &folder);
        if (status != kKovSuccess) {
            if (failure == kKovSuccess && isQueryFailure(status)) failure = status;
            continue;
        }
        if (any) installed += ",";
        installed += version;
        any = true;
    }
    if (!any) return failure != kKovSuccess ? failure : kKovNotFound;
    std::lock_guard lock(session->mutex);
    *versions = session->session.keep(installed);
    return code;
}

int kovDbGetProductInstallDir(KOVDBHandle handle, const char* productCode, const char* version,
                              int bitness, const char** installDir) {
    std::string folder;
    const int code =
        handOutMetaValue(handle, productCode, version, bitness, kInstallDirKey, installDir, folder);
    if (code == kKovSuccess && !platform::isDirectory(StringUtils::fromUTF8String(folder))) {
        return kKovNotFound;
    }
    return code;
}

int kovDbGetProductBuildVersion(KOVDBHandle handle, const char* productCode, const char* version,
                                int bitness, const char** buildVersion) {
    std::string build;
    return handOutMetaValue(handle, productCode, version, bitness,
                            kovMetaKeyName(kKovMetaKeyBuildVersion), buildVersion, build);
}
