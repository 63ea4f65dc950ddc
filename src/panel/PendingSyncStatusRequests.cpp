/*
 * Keeps waiting requests in byState_ and their number per cloud and state in counts_. Adding and
 * taking change both under mutex_, so a cloud and state have a count exactly while requests for
 * them wait.
 */
#include "panel/PendingSyncStatusRequests.h"

#include <limits>

PendingSyncStatusRequests::Added PendingSyncStatusRequests::add(
    std::int32_t state, PendingSetSyncStatusRequest request) {
    platform::LockGuard lock(mutex_);
    const std::wstring& cloudId = request.cloudId;
    std::size_t ofCloud = 0;
    // Keys sort by cloud, then state, so starting at the smallest state sums all the cloud's
    // requests.
    for (auto it = counts_.lower_bound({cloudId, std::numeric_limits<std::int32_t>::min()});
         it != counts_.end() && it->first.first == cloudId; ++it) {
        ofCloud += it->second;
    }
    if (ofCloud >= kMaxWaitingPerCloud) return Added::kFull;
    std::size_t& ofState = counts_[{cloudId, state}];
    // kFirst comes back again after takeAllFor has emptied the pair.
    const Added added = ofState == 0 ? Added::kFirst : Added::kJoined;
    ++ofState;
    byState_.emplace(state, std::move(request));
    return added;
}

std::vector<PendingSetSyncStatusRequest> PendingSyncStatusRequests::takeAllFor(
    const std::wstring& cloudId, std::int32_t state) {
    std::vector<PendingSetSyncStatusRequest> taken;
    platform::LockGuard lock(mutex_);
    if (counts_.erase({cloudId, state}) == 0) return taken;
    auto [first, last] = byState_.equal_range(state);
    for (auto it = first; it != last;) {
        // byState_ is keyed by state alone, so other clouds' requests for this state are stepped
        // over and keep waiting.
        if (it->second.cloudId != cloudId) {
            ++it;
            continue;
        }
        taken.push_back(std::move(it->second));
        it = byState_.erase(it);
    }
    return taken;
}

std::vector<PendingSetSyncStatusRequest> PendingSyncStatusRequests::takeAll() {
    std::vector<PendingSetSyncStatusRequest> taken;
    platform::LockGuard lock(mutex_);
    taken.reserve(byState_.size());
    for (auto& entry : byState_) taken.push_back(std::move(entry.second));
    byState_.clear();
    counts_.clear();
    return taken;
}

std::size_t PendingSyncStatusRequests::size() {
    platform::LockGuard lock(mutex_);
    return byState_.size();
}
