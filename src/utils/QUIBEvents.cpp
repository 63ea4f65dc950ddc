#include "utils/QUIBEvents.h"

#include <new>

#include "utils/UtilityLog.h"

namespace {

std::shared_ptr<platform::Event> handleOf(QUIB_Event_t& event) {
    std::lock_guard lock(event.handleMutex);
    return event.handle;
}

}  // namespace

namespace QUIBEvents {

QUIBEventPtr CreateEvnt() {
    try {
        auto event = std::make_shared<QUIB_Event_t>();
        event->handle = std::make_shared<platform::Event>();
        event->handle->reset();
        return event;
    } catch (const std::bad_alloc&) {
        utilLog(kLogSevere, L"QUIBEventsIntl", L"Failed to create Event");
        utilLog(kLogError, L"QUIBEvents", L"Failed in CreateEvnt");
        return nullptr;
    }
}

std::int32_t WaitforEvent(const QUIBEventPtr& event, std::int64_t timeoutMs) {
    if (!event) {
        utilLog(kLogSevere, L"QUIBEvents", L"NULL QUIB_Event_t object passed in WaitforEvent ");
        return kEventNullObject;
    }
    const auto handle = handleOf(*event);
    if (!handle) return kEventWaitFailed;  // destroyed: as a wait on a closed handle
    const bool signalled = platform::clock().waitFor(*handle, timeoutMs);
    handle->reset();
    return signalled ? kEventSignalled : kEventTimedOut;
}

void SetEvnt(const QUIBEventPtr& event) {
    if (!event) {
        utilLog(kLogSevere, L"QUIBEvents", L"NULL QUIB_Event_t object passed in SetEvnt ");
        return;
    }
    if (const auto handle = handleOf(*event)) handle->set();
}

std::int32_t DestroyEvent(const QUIBEventPtr& event) {
    if (!event) {
        utilLog(kLogSevere, L"QUIBEvents", L"NULL QUIB_Event_t object passed in DestroyEvent ");
        return -1;
    }
    std::lock_guard lock(event->handleMutex);
    event->handle.reset();
    return 0;
}

}  // namespace QUIBEvents
