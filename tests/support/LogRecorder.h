#pragma once

// A log callback for the tests that records every line, formatted, in one
// store of the test program. Install recordLog as the host's or the utility
// layer's callback and read the lines back with recordedLogs().

#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

struct LoggedLine {
    int level = 0;
    std::wstring product;
    std::wstring component;
    std::wstring text;
};

inline std::mutex& loggedMutex() {
    static std::mutex m;
    return m;
}

inline std::vector<LoggedLine>& loggedLines() {
    static std::vector<LoggedLine> lines;
    return lines;
}

inline void recordLog(std::int32_t level, const wchar_t* product, const wchar_t* component,
                      const wchar_t*, const wchar_t*, const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(4096);
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    std::lock_guard lock(loggedMutex());
    loggedLines().push_back({level, product ? product : L"", component ? component : L"",
                             n >= 0 ? std::wstring(buffer.data(), n) : std::wstring(format)});
}

inline std::vector<LoggedLine> recordedLogs() {
    std::lock_guard lock(loggedMutex());
    return loggedLines();
}

inline void clearRecordedLogs() {
    std::lock_guard lock(loggedMutex());
    loggedLines().clear();
}

}  // namespace test_support
