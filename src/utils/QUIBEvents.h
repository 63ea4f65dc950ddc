#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Clock.h"

// A waitable automatic-reset event. Holders keep it through a shared pointer:
// the thread that waits and the thread that sets each own a reference, so
// neither can free the event under the other. Make and release it only with
// QUIBEvents::CreateEvnt and QUIBEvents::DestroyEvent.
struct QUIB_Event_t {
    // The platform event; empty once destroyed. A waiter holds its own
    // reference for the length of its wait.
    std::shared_ptr<platform::Event> handle;
    std::mutex handleMutex;
};

using QUIBEventPtr = std::shared_ptr<QUIB_Event_t>;

namespace QUIBEvents {

inline constexpr std::int32_t kEventSignalled = 0;
inline constexpr std::int32_t kEventTimedOut = 1;
inline constexpr std::int32_t kEventWaitFailed = 2;
// The answer for a null event; its callers log no wait result for it.
inline constexpr std::int32_t kEventNullObject = -1;

// A new event, not signalled; null when none could be made.
QUIBEventPtr CreateEvnt();
// Waits through the installed clock for at most timeoutMs and resets the
// event afterwards, whatever the outcome.
std::int32_t WaitforEvent(const QUIBEventPtr& event, std::int64_t timeoutMs);
void SetEvnt(const QUIBEventPtr& event);
// Closes the event: 0, or -1 for a null pointer. The caller clears its own
// pointer afterwards; other holders may still call the operations safely
// (a wait on a destroyed event fails, a set does nothing).
std::int32_t DestroyEvent(const QUIBEventPtr& event);

}  // namespace QUIBEvents
