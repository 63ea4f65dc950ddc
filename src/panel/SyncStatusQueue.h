#pragma once

// The sync engine's statuses waiting to be applied, one slot per cloud, and
// the thread that applies them. Statuses arrive on several host threads at
// once; they are applied one at a time, in the order their clouds were first
// queued, by whichever thread found nobody applying (the drainer), and for
// each cloud only the newest status that arrived before its turn.
//
// Every operation is for any thread. The lock is a leaf: it is taken only
// inside these operations, which call nothing else while they hold it, so it
// may be taken with any other lock of the module held.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "panel/SyncStatusReport.h"
#include "platform/ThreadSafety.h"
#include "utils/NamedLock.h"

class SyncStatusQueue {
  public:
    // A status taken out of the queue to be applied.
    struct Entry {
        std::wstring cloudId;
        SyncStatusReport report;
    };

    // Queues the report for its cloud. A cloud that has a status waiting
    // keeps its place and only the report is replaced: the older one is
    // dropped unapplied. True when the caller has become the drainer (nobody
    // was draining): it must then call takeNext until that answers none.
    bool enqueue(SyncStatusReport report) EXCLUDES(brindleStatusLock);

    // For the drainer only: the oldest waiting status, taken out of the
    // queue. None when the queue is empty; the drain ends in that same step,
    // so a status queued meanwhile is either taken here or finds nobody
    // draining and makes its caller the drainer.
    std::optional<Entry> takeNext() EXCLUDES(brindleStatusLock);

    // Drops every waiting status (a new sign-in, a sign-out). A thread that
    // is draining stays the drainer until it finds the queue empty: ending
    // its drain here would let a second thread start beside it.
    void clear() EXCLUDES(brindleStatusLock);

    // The number of clouds with a status waiting.
    std::size_t size() const EXCLUDES(brindleStatusLock);
    // No cloud and no report waiting.
    bool empty() const EXCLUDES(brindleStatusLock);
    // A thread is applying statuses.
    bool isDraining() const EXCLUDES(brindleStatusLock);
    // The lock's label; safe to read from any thread.
    const std::wstring& lockId() const { return brindleStatusLock.id; }

  private:
    mutable NamedLock brindleStatusLock{L"Quillbay_Brindle"};
    std::map<std::wstring, SyncStatusReport> pendingStatusByCloud GUARDED_BY(brindleStatusLock);
    std::deque<std::wstring> pendingStatusOrder GUARDED_BY(brindleStatusLock);
    bool isApplyingStatus GUARDED_BY(brindleStatusLock) = false;
};
