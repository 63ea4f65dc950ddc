#pragma once

// Which folder dialogs (missing, cannot be created, cannot be restored) each
// cloud has on screen, and the context each was shown with, so that a dialog
// goes out once per cloud until it is answered, an answer acts on what the
// panel showed, and a restarted UI is shown the dialogs again.
//
// Each kind keeps its own flag and record per cloud: a cloud may have a
// dialog of each kind on screen at once, and each answer concerns its own.
//
// Threads: any thread may call any operation. Each kind has its own lock,
// held only for the few map operations of one call: none is held across a
// send, and none is taken while another is held.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "panel/SyncErrorDialogRecord.h"
#include "platform/ThreadSafety.h"
#include "utils/NamedLock.h"

enum class SyncErrorDialogKind { FolderMissing, FolderCreationFailed, FolderRestoreFailed };

class SyncErrorDialogTracker {
  public:
    SyncErrorDialogTracker();

    // The error type a kind's dialog carries ("FolderMissing", ...).
    static const wchar_t* errorTypeOf(SyncErrorDialogKind kind);
    // The kind of an error type; nullopt for any other type ("CleanUpFailed",
    // empty, unknown), whose dialogs are not tracked.
    static std::optional<SyncErrorDialogKind> kindOf(const std::wstring& errorType);

    // Claims the showing of the record's dialog for the record's cloud. When
    // that kind is not shown for the cloud yet, marks it shown, keeps the
    // record and returns true: the caller then sends the dialog. False when
    // it is shown already, perhaps being sent by another thread right now:
    // the caller sends nothing. Of two threads that race, exactly one wins.
    bool claim(SyncErrorDialogKind kind, const SyncErrorDialogRecord& record);

    // The user answered the kind's dialog for the cloud: hands back the
    // recorded context, forgets it and clears the kind's flag. nullopt, and
    // nothing changes, when no dialog of that kind is recorded for the cloud.
    std::optional<SyncErrorDialogRecord> take(SyncErrorDialogKind kind,
                                              const std::wstring& cloudId);

    // Clears the flag of one kind for a cloud; the record stays.
    void clearShown(SyncErrorDialogKind kind, const std::wstring& cloudId);
    // Clears the flags of every kind for each cloud, giving each cloud its
    // flags where it had none (a UI that starts or quits has none on
    // screen; a user who signs in has seen none). The records stay.
    void clearShown(const std::vector<std::wstring>& cloudIds);
    // Forgets every record; the flags stay.
    void clearRecords();

    // The recorded dialogs, by cloud id, and a cloud's in the order they
    // were shown, to be shown again.
    std::vector<SyncErrorDialogRecord> snapshot() const;

    // Whether the kind's dialog is on screen for the cloud.
    bool isShown(SyncErrorDialogKind kind, const std::wstring& cloudId) const;
    // The kind's flag for the cloud; nullopt when the cloud has none yet.
    std::optional<bool> shownFlag(SyncErrorDialogKind kind, const std::wstring& cloudId) const;
    // The kind's recorded dialog for the cloud, when there is one.
    std::optional<SyncErrorDialogRecord> recorded(SyncErrorDialogKind kind,
                                                  const std::wstring& cloudId) const;
    // No flag and no record at all: nothing was shown since the start.
    bool empty() const;
    // The label of the kind's lock.
    const std::wstring& lockId(SyncErrorDialogKind kind) const;

  private:
    struct Recorded {
        SyncErrorDialogRecord record;
        std::uint64_t shownAt;
    };
    struct KindState {
        explicit KindState(const wchar_t* lockId) : lock(lockId) {}
        mutable NamedLock lock;
        std::map<std::wstring, bool> shown GUARDED_BY(lock);
        std::map<std::wstring, Recorded> records GUARDED_BY(lock);
    };

    KindState& state(SyncErrorDialogKind kind);
    const KindState& state(SyncErrorDialogKind kind) const;

    KindState folderMissing_;
    KindState folderCreationFailed_;
    KindState folderRestoreFailed_;
    // Orders the claims across kinds, so that a restarted UI gets a cloud's
    // dialogs in the order they were shown.
    std::atomic<std::uint64_t> nextShownAt_{0};
};
