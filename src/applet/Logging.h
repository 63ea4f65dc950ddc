#pragma once

// The module's log sink: HostLogCallback for the module's own code (product
// tag "MerrinUI"). The utility layer has its own ("QUIBUtils", in
// utils/UtilityLog.h), into which initialisation installs the same callback.
// Both test for a missing callback before logging.

#include <atomic>
#include <string>
#include <type_traits>

#include "applet/HostRecords.h"
#include "utils/UtilityLog.h"

static_assert(std::is_same_v<HostLogFunction, UtilityLogFunction>,
              "the utility sink takes the host's log function as it is");

// Set by initialize before any message arrives.
extern std::atomic<HostLogFunction> HostLogCallback;

// Logs through the host's callback with product tag "MerrinUI" and an empty
// third tag. std::wstring arguments may be passed directly for "%ls".
template <typename... Args>
void hostLog(int level, const wchar_t* component, const wchar_t* tag4, const wchar_t* fmt,
             const Args&... args) {
    if (HostLogFunction cb = HostLogCallback.load(std::memory_order_acquire)) {
        cb(level, L"MerrinUI", component, L"", tag4, fmt, logging_detail::arg(args)...);
    }
}
