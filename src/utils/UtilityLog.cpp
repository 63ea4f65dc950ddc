#include "utils/UtilityLog.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

UtilityLoggerSink UtilityLogger;

namespace logging_detail {

std::wstring format(const wchar_t* fmt, ...) {
    std::vector<wchar_t> buffer(512);
    for (;;) {
        va_list args;
        va_start(args, fmt);
        const int n = std::vswprintf(buffer.data(), buffer.size(), fmt, args);
        va_end(args);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size())
            return std::wstring(buffer.data(), n);
        if (buffer.size() >= (1u << 22)) return std::wstring(buffer.data());
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace logging_detail
