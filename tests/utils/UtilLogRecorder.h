/*
 * Exchanges UtilityLogger's callback for null and its object for itself, gathers each line under a
 * mutex, and hands out copies, so a test can read while other threads log; nested recorders must
 * end in reverse order to restore both pointers.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "utils/UtilityLog.h"

// Catches what the utility layer logs while it is alive, and puts the sink
// back as it was afterwards.
class UtilLogRecorder : public LoggerObject {
  public:
    struct Line {
        int level;
        std::wstring component;
        std::wstring text;
    };

    // A callback is served before the object, so leaving one set would keep lines away.
    UtilLogRecorder()
        : savedCallback(UtilityLogger.callback.exchange(nullptr)),
          savedObject(UtilityLogger.object.exchange(this)) {}
    ~UtilLogRecorder() override {
        UtilityLogger.object.store(savedObject);
        UtilityLogger.callback.store(savedCallback);
    }

    void log(int level, const wchar_t*, const wchar_t* component,
             const std::wstring& text) override {
        std::lock_guard lock(mutex);
        recorded.push_back({level, component, text});
    }

    std::vector<Line> lines() {
        std::lock_guard lock(mutex);
        return recorded;
    }

  private:
    UtilityLogFunction savedCallback;
    LoggerObject* savedObject;
    std::mutex mutex;
    std::vector<Line> recorded;
};
