#pragma once

// The job destroys that the sync engine has not answered yet, and the host
// threads waiting for their answers before they start jobs again. Each
// waiter has an event of its own, so one answer wakes every waiter.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ThreadSafety.h"

class PendingJobDestroys {
  public:
    // A destroy request for the cloud is about to go out (noted first: its
    // answer may arrive before the send returns).
    void sent(const std::wstring& cloudId);
    // The engine answered a destroy for the cloud, whatever its status;
    // wakes every waiter so it can look again.
    void answered(const std::wstring& cloudId);
    // Drops the destroys still unanswered: the engine that had them is gone.
    void forget();
    // Waits through the clock until ready() holds and every destroy sent is
    // answered, at most timeoutMs. False when the time ran out; the work then
    // goes on as if the answers had come, so the unanswered ones are dropped.
    bool waitForAnswers(const std::function<bool()>& ready, std::int64_t timeoutMs);

  private:
    bool settled(const std::function<bool()>& ready);

    platform::Mutex mutex_;
    std::map<std::wstring, int> unanswered_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<platform::Event>> waiters_ GUARDED_BY(mutex_);
};
