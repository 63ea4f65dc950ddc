/*
 * Keeps the waiting reports in a map and the order of their clouds in a deque, and changes both
 * under one lock so that they name the same clouds. The draining flag is raised in enqueue and
 * lowered in takeNext, in the same locked step that looks at the deque, so a report cannot slip in
 * between a last look and the end of a drain.
 */
#include "panel/SyncStatusQueue.h"

#include <utility>

bool SyncStatusQueue::enqueue(SyncStatusReport report) {
    NamedLockGuard guard(brindleStatusLock);
    std::wstring cloudId = report.cloudId;
    // Queueing A, B and then A again leaves the order A, B, with the second report of A.
    if (auto it = pendingStatusByCloud.find(cloudId); it != pendingStatusByCloud.end()) {
        // The older status was never applied; the cloud keeps its place.
        it->second = std::move(report);
        return false;
    }
    // The map takes a copy of the id, since the deque takes the original next.
    pendingStatusByCloud.emplace(cloudId, std::move(report));
    pendingStatusOrder.push_back(std::move(cloudId));
    // Claimed in the step that queued, so exactly one thread drains.
    if (isApplyingStatus) return false;
    isApplyingStatus = true;
    return true;
}

std::optional<SyncStatusQueue::Entry> SyncStatusQueue::takeNext() {
    NamedLockGuard guard(brindleStatusLock);
    if (pendingStatusOrder.empty()) {
        isApplyingStatus = false;
        return std::nullopt;
    }
    Entry next;
    next.cloudId = std::move(pendingStatusOrder.front());
    pendingStatusOrder.pop_front();
    if (auto it = pendingStatusByCloud.find(next.cloudId); it != pendingStatusByCloud.end()) {
        next.report = std::move(it->second);
        pendingStatusByCloud.erase(it);
    }
    return next;
}

void SyncStatusQueue::clear() {
    NamedLockGuard guard(brindleStatusLock);
    pendingStatusOrder.clear();
    pendingStatusByCloud.clear();
}

std::size_t SyncStatusQueue::size() const {
    NamedLockGuard guard(brindleStatusLock);
    return pendingStatusOrder.size();
}

bool SyncStatusQueue::empty() const {
    NamedLockGuard guard(brindleStatusLock);
    return pendingStatusOrder.empty() && pendingStatusByCloud.empty();
}

bool SyncStatusQueue::isDraining() const {
    NamedLockGuard guard(brindleStatusLock);
    return isApplyingStatus;
}
