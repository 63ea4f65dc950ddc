#pragma once

// The utility layer's log sink ("QUIBUtils"). The applet installs the host's
// log callback here at initialisation; until then, or without one, a logger
// object may take the lines; with neither, nothing is logged.

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

enum LogLevel : int {
    kLogTrace = 10,
    kLogWarning = 20,
    kLogInfo = 30,
    kLogError = 40,
    kLogSevere = 50,
};

// The host's log function, as the host hands it over.
typedef void (*UtilityLogFunction)(std::int32_t level, const wchar_t* product,
                                   const wchar_t* component, const wchar_t* tag3,
                                   const wchar_t* tag4, const wchar_t* format, ...);

// A logger object that the utility layer falls back to when no callback is set.
class LoggerObject {
  public:
    virtual ~LoggerObject() = default;
    virtual void log(int level, const wchar_t* product, const wchar_t* component,
                     const std::wstring& text) = 0;
};

struct UtilityLoggerSink {
    std::atomic<UtilityLogFunction> callback{nullptr};
    std::atomic<LoggerObject*> object{nullptr};
};
extern UtilityLoggerSink UtilityLogger;

namespace logging_detail {
inline const wchar_t* arg(const std::wstring& s) { return s.c_str(); }
template <typename T>
requires(!std::is_same_v<std::decay_t<T>, std::wstring>) inline T arg(T value) { return value; }
// Formats a wide printf format into text (for logger objects).
std::wstring format(const wchar_t* fmt, ...);
}  // namespace logging_detail

// Logs through a logger object: its log operation with an empty product tag.
template <typename... Args>
void objectLog(LoggerObject& object, int level, const wchar_t* component, const wchar_t* fmt,
               const Args&... args) {
    object.log(level, L"", component, logging_detail::format(fmt, logging_detail::arg(args)...));
}

// Logs from the utility layer: the callback when set, otherwise the logger
// object, otherwise nothing.
template <typename... Args>
void utilLog(int level, const wchar_t* component, const wchar_t* fmt, const Args&... args) {
    if (UtilityLogFunction cb = UtilityLogger.callback.load(std::memory_order_acquire)) {
        cb(level, L"QUIBUtils", component, L"", L"", fmt, logging_detail::arg(args)...);
    } else if (LoggerObject* object = UtilityLogger.object.load(std::memory_order_acquire)) {
        objectLog(*object, level, component, fmt, args...);
    }
}
