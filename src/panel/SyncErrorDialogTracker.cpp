/*
 * Keeps two maps for each dialog kind, one of shown flags and one of recorded contexts, both
 * behind that kind's lock. A claim fills both and a take undoes both, while the clearing calls
 * touch only one of them, so a record can outlive its flag and a flag its record. Calls that cover
 * several kinds lock them one after another, so their result is not a picture of a single moment.
 * A counter shared by the kinds numbers the claims, and the snapshot sorts by it.
 */
#include "panel/SyncErrorDialogTracker.h"

#include <algorithm>

namespace {

// Must list every kind: one left out would be unknown to kindOf and skipped by the bulk clears,
// the snapshot and the empty test.
constexpr SyncErrorDialogKind kKinds[] = {SyncErrorDialogKind::FolderMissing,
                                          SyncErrorDialogKind::FolderCreationFailed,
                                          SyncErrorDialogKind::FolderRestoreFailed};

}  // namespace

SyncErrorDialogTracker::SyncErrorDialogTracker()
    : folderMissing_(L"WEXO.FILES.BL.LocalFolderMissingDialog.LOCK.ID"),
      folderCreationFailed_(L"WEXO.FILES.BL.FolderCreationFailedDialog.LOCK.ID"),
      folderRestoreFailed_(L"WEXO.FILES.BL.FolderRestoreFailedDialog.LOCK.ID") {}

// The one place where kinds and names are paired; kindOf searches through it, so the two
// directions cannot drift apart.
const wchar_t* SyncErrorDialogTracker::errorTypeOf(SyncErrorDialogKind kind) {
    switch (kind) {
        case SyncErrorDialogKind::FolderMissing:
            return L"FolderMissing";
        case SyncErrorDialogKind::FolderCreationFailed:
            return L"FolderCreationFailed";
        case SyncErrorDialogKind::FolderRestoreFailed:
            return L"FolderRestoreFailed";
    }
    return L"";
}

std::optional<SyncErrorDialogKind> SyncErrorDialogTracker::kindOf(const std::wstring& errorType) {
    // The comparison is exact, including case.
    for (SyncErrorDialogKind kind : kKinds)
        if (errorType == errorTypeOf(kind)) return kind;
    return std::nullopt;
}

// Only picks the member and takes no lock; the caller must hold the returned state's lock before
// touching its maps.
SyncErrorDialogTracker::KindState& SyncErrorDialogTracker::state(SyncErrorDialogKind kind) {
    switch (kind) {
        case SyncErrorDialogKind::FolderMissing:
            return folderMissing_;
        case SyncErrorDialogKind::FolderCreationFailed:
            return folderCreationFailed_;
        case SyncErrorDialogKind::FolderRestoreFailed:
            // Leaves the switch so that the final return serves this kind and gives the function a
            // result on every path.
            break;
    }
    return folderRestoreFailed_;
}

const SyncErrorDialogTracker::KindState& SyncErrorDialogTracker::state(
    SyncErrorDialogKind kind) const {
    // The other overload changes nothing, and its result goes back as const.
    return const_cast<SyncErrorDialogTracker*>(this)->state(kind);
}

bool SyncErrorDialogTracker::claim(SyncErrorDialogKind kind, const SyncErrorDialogRecord& record) {
    KindState& s = state(kind);
    NamedLockGuard guard(s.lock);
    // Reading the flag must not give the cloud one: only the winner's is set.
    if (auto it = s.shown.find(record.cloudId); it != s.shown.end() && it->second) return false;
    s.shown[record.cloudId] = true;
    // Replaces a record left behind when only the flag was cleared. The counter is atomic because
    // claims of different kinds hold different locks; a refused claim uses up no number.
    s.records[record.cloudId] = {record, nextShownAt_++};
    return true;
}

std::optional<SyncErrorDialogRecord> SyncErrorDialogTracker::take(SyncErrorDialogKind kind,
                                                                  const std::wstring& cloudId) {
    KindState& s = state(kind);
    NamedLockGuard guard(s.lock);
    auto it = s.records.find(cloudId);
    // The record decides, not the flag, so an answer still finds its context after clearShown.
    if (it == s.records.end()) return std::nullopt;
    // Moved out first, because the erase destroys the entry.
    SyncErrorDialogRecord taken = std::move(it->second.record);
    s.records.erase(it);
    s.shown[cloudId] = false;
    return taken;
}

void SyncErrorDialogTracker::clearShown(SyncErrorDialogKind kind, const std::wstring& cloudId) {
    KindState& s = state(kind);
    NamedLockGuard guard(s.lock);
    s.shown[cloudId] = false;
}

void SyncErrorDialogTracker::clearShown(const std::vector<std::wstring>& cloudIds) {
    for (SyncErrorDialogKind kind : kKinds) {
        KindState& s = state(kind);
        NamedLockGuard guard(s.lock);
        for (const std::wstring& cloudId : cloudIds) s.shown[cloudId] = false;
    }
}

void SyncErrorDialogTracker::clearRecords() {
    for (SyncErrorDialogKind kind : kKinds) {
        KindState& s = state(kind);
        NamedLockGuard guard(s.lock);
        // Flags stay set, so a shown dialog still cannot be claimed again until its flag is
        // cleared.
        s.records.clear();
    }
}

std::vector<SyncErrorDialogRecord> SyncErrorDialogTracker::snapshot() const {
    std::vector<Recorded> all;
    for (SyncErrorDialogKind kind : kKinds) {
        const KindState& s = state(kind);
        NamedLockGuard guard(s.lock);
        for (const auto& entry : s.records) all.push_back(entry.second);
    }
    std::sort(all.begin(), all.end(), [](const Recorded& a, const Recorded& b) {
        // With claims 0 for cloud A, 1 for B and 2 for A again, the order is A0, A2, B1.
        if (a.record.cloudId != b.record.cloudId) return a.record.cloudId < b.record.cloudId;
        return a.shownAt < b.shownAt;
    });
    std::vector<SyncErrorDialogRecord> records;
    records.reserve(all.size());
    for (Recorded& r : all) records.push_back(std::move(r.record));
    return records;
}

bool SyncErrorDialogTracker::isShown(SyncErrorDialogKind kind, const std::wstring& cloudId) const {
    return shownFlag(kind, cloudId).value_or(false);
}

std::optional<bool> SyncErrorDialogTracker::shownFlag(SyncErrorDialogKind kind,
                                                      const std::wstring& cloudId) const {
    const KindState& s = state(kind);
    NamedLockGuard guard(s.lock);
    // Uses find, since indexing would create a flag and lose the difference between "none yet" and
    // "false".
    auto it = s.shown.find(cloudId);
    if (it == s.shown.end()) return std::nullopt;
    return it->second;
}

std::optional<SyncErrorDialogRecord> SyncErrorDialogTracker::recorded(
    SyncErrorDialogKind kind, const std::wstring& cloudId) const {
    const KindState& s = state(kind);
    NamedLockGuard guard(s.lock);
    auto it = s.records.find(cloudId);
    if (it == s.records.end()) return std::nullopt;
    // Returns a copy, as the entry may be erased once the lock is released.
    return it->second.record;
}

bool SyncErrorDialogTracker::empty() const {
    for (SyncErrorDialogKind kind : kKinds) {
        const KindState& s = state(kind);
        NamedLockGuard guard(s.lock);
        // A flag that is present but false counts too, so clearing flags for a cloud makes this
        // return false.
        if (!s.shown.empty() || !s.records.empty()) return false;
    }
    return true;
}

const std::wstring& SyncErrorDialogTracker::lockId(SyncErrorDialogKind kind) const {
    return state(kind).lock.id;
}
