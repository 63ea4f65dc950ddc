#pragma once

// The other panels' requests to turn a cloud's sync on or off that wait for
// the sync engine's answer. They are answered together, by cloud and
// requested state, in the order they came.
//
// Threads: every operation may be called from any thread at once; each holds
// the component's lock only for its own reads and writes, so a caller answers
// what it took after the lock is let go.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ThreadSafety.h"

// A "setFilesSyncStatus" request of another panel, answered once the sync
// engine has answered for its cloud.
struct PendingSetSyncStatusRequest {
    std::wstring requestId;
    std::wstring senderId;
    std::wstring senderVersion;
    std::wstring cloudId;
};

class PendingSyncStatusRequests {
  public:
    // The requested states.
    static constexpr std::int32_t kRequestedSyncOn = 0;
    static constexpr std::int32_t kRequestedSyncOff = 1;
    // While the engine does not answer, a flood of requests would otherwise
    // grow without end.
    static constexpr std::size_t kMaxWaitingPerCloud = 1000;

    enum class Added {
        kFirst,   // none waited for the cloud and state before
        kJoined,  // it joined others of the cloud and state
        kFull,    // the cloud has kMaxWaitingPerCloud waiting: not added
    };

    // Adds the request under the state, unless its cloud has
    // kMaxWaitingPerCloud waiting already (kFull: nothing added). The caller
    // of a kFirst is the one to act: ask the engine, or take the requests
    // back when there is nothing to ask.
    Added add(std::int32_t state, PendingSetSyncStatusRequest request);
    // Removes the cloud's requests under the state and returns them, oldest
    // first; empty when none waits.
    std::vector<PendingSetSyncStatusRequest> takeAllFor(const std::wstring& cloudId,
                                                        std::int32_t state);
    // Removes every request and returns them, by state and then oldest
    // first.
    std::vector<PendingSetSyncStatusRequest> takeAll();
    // How many wait, of every cloud.
    std::size_t size();

  private:
    platform::Mutex mutex_;
    // Equal keys keep their insertion order.
    std::multimap<std::int32_t, PendingSetSyncStatusRequest> byState_ GUARDED_BY(mutex_);
    // How many wait, by cloud and state; no entry for none.
    std::map<std::pair<std::wstring, std::int32_t>, std::size_t> counts_ GUARDED_BY(mutex_);
};
