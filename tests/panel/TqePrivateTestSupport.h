/*
 * Gives the panel tests their two observers and a few XML helpers. CapturedLog hooks the host log
 * and keeps formatted lines, while RecordingTqePanel answers the manager's questions from plain
 * fields and records what it sends. Both guard their records with a mutex, because the code under
 * test may call them from several threads. The helpers wrap JSON into a response on the way in and
 * read values out of recorded documents on the way out.
 */
#pragma once

#include <cstdarg>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "applet/AnalyticsEventData.h"
#include "applet/Logging.h"
#include "applet/TrayNotificationData.h"
#include "panel/TqePrivate.h"
#include "support/TestSeams.h"
#include "utils/XMLParser.h"

// Log lines of the module, captured while an instance is alive.
class CapturedLog {
  public:
    struct Line {
        int level;
        std::wstring component;
        std::wstring text;
    };

    // The instance is registered before the hook is set, so the first line already finds its
    // target. The destructor undoes this in reverse order. Only one instance may be alive at a
    // time, since all share a single registration.
    CapturedLog() {
        current() = this;
        seams_.setHostLog(&CapturedLog::callback);
    }
    ~CapturedLog() {
        seams_.reset();
        current() = nullptr;
    }

    // Returns a copy, so callers can loop over it without the lock while other threads go on
    // logging.
    std::vector<Line> lines() {
        std::lock_guard guard(mutex_);
        return lines_;
    }
    // Lines of the component whose text contains the fragment.
    std::vector<Line> find(const std::wstring& component, const std::wstring& fragment) {
        std::vector<Line> found;
        for (const Line& line : lines()) {
            if (line.component == component && line.text.find(fragment) != std::wstring::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Matches the level exactly; it is not a threshold.
    std::vector<Line> atLevel(const std::wstring& component, int level) {
        std::vector<Line> found;
        for (const Line& line : lines()) {
            if (line.component == component && line.level == level) found.push_back(line);
        }
        return found;
    }

  private:
    // The log callback is a static function without a context argument, so it reaches the live
    // instance through this shared pointer. Returning a reference lets the constructor and
    // destructor assign to it.
    static CapturedLog*& current() {
        static CapturedLog* log = nullptr;
        return log;
    }
    static void callback(std::int32_t level, const wchar_t*, const wchar_t* component,
                         const wchar_t*, const wchar_t*, const wchar_t* format, ...) {
        wchar_t buffer[4096];
        va_list args;
        va_start(args, format);
        // The limit is a number of wide characters, not bytes, hence the division.
        std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
        va_end(args);
        // A line that arrives with no registered instance is dropped.
        if (CapturedLog* log = current()) {
            std::lock_guard guard(log->mutex_);
            log->lines_.push_back({level, component, buffer});
        }
    }

    std::mutex mutex_;
    std::vector<Line> lines_;
    test_support::TestSeams seams_;
};

// Stands in for the panel processor and records what the manager sends.
class RecordingTqePanel : public TqePrivate::Panel {
  public:
    struct Sent {
        std::wstring route;  // "ui", "container", "broadcast", "applet"
        std::wstring name;
        std::wstring payload;
        std::wstring target;  // target id or version, by route
    };

    Flags flags() override {
        std::lock_guard guard(mutex);
        return panelFlags;
    }
    bool sendToUI(const std::wstring& name, const std::wstring& payload, bool) override {
        record({L"ui", name, payload, L""});
        // The lock is taken only after record has released it. The mutex is not recursive, so
        // holding it across that call would deadlock.
        std::lock_guard guard(mutex);
        return uiTakesMessages;
    }
    void sendToContainer(const std::wstring& name, const std::wstring& payload,
                         const std::wstring& targetVersion) override {
        record({L"container", name, payload, targetVersion});
    }
    std::wstring appletVersion() override { return L"7.2"; }
    void broadcast(const std::wstring& name, const std::wstring& payload) override {
        record({L"broadcast", name, payload, L""});
    }
    void sendToApplet(const std::wstring& name, const std::wstring& payload,
                      const std::wstring& targetId, const std::wstring& targetVersion) override {
        record({L"applet", name, payload, targetId + L"/" + targetVersion});
    }
    // Application id and key are joined with a slash, and tests fill the map in that form. A
    // stored empty value wins over the default.
    std::wstring getPreference(const std::wstring& appId, const std::wstring& key,
                               const std::wstring& defaultValue, bool) override {
        std::lock_guard guard(mutex);
        auto it = preferences.find(appId + L"/" + key);
        return it != preferences.end() ? it->second : defaultValue;
    }
    void setPreference(const std::wstring& appId, const std::wstring& key,
                       const std::wstring& value) override {
        std::lock_guard guard(mutex);
        preferences[appId + L"/" + key] = value;
    }
    std::wstring localizedText(const std::wstring& key) override {
        std::lock_guard guard(mutex);
        auto it = texts.find(key);
        return it != texts.end() ? it->second : std::wstring();
    }
    void showTrayNotification(TrayNotificationData& data) override {
        std::lock_guard guard(mutex);
        trays.push_back(data);
    }
    void sendAnalyticsEvent(const AnalyticsEventData& event) override {
        std::lock_guard guard(mutex);
        events.push_back(event.eventCode);
    }

    // Matches by name only, whatever the route, and keeps the order of sending.
    std::vector<Sent> sentNamed(const std::wstring& name) {
        std::vector<Sent> found;
        std::lock_guard guard(mutex);
        for (const Sent& message : sent) {
            if (message.name == name) found.push_back(message);
        }
        return found;
    }
    // Forgets what was recorded but keeps the flags, preferences, texts and the UI answer, so a
    // test can go on from the same setup.
    void clear() {
        std::lock_guard guard(mutex);
        sent.clear();
        trays.clear();
        events.clear();
    }

    // Tests also touch the fields below directly without this lock, which is sound only while no
    // other thread uses the panel.
    std::mutex mutex;
    Flags panelFlags;
    bool uiTakesMessages = true;
    std::map<std::wstring, std::wstring> preferences;
    std::map<std::wstring, std::wstring> texts;
    std::vector<Sent> sent;
    std::vector<TrayNotificationData> trays;
    std::vector<std::wstring> events;

  private:
    void record(Sent message) {
        std::lock_guard guard(mutex);
        sent.push_back(std::move(message));
    }
};

// The text a query selects in a document.
inline std::wstring xpath(const std::wstring& xml, const std::wstring& query) {
    XMLParser parser;
    std::wstring value;
    if (!parser.initWithXMLString(xml)) return L"<not xml>";
    if (!parser.stringValueForXQuery(query, value)) return L"<missing>";
    return value;
}

inline std::wstring attribute(const std::wstring& xml, const std::wstring& query,
                              const std::wstring& name) {
    XMLParser parser;
    if (!parser.initWithXMLString(xml)) return L"<not xml>";
    XmlElement node = parser.getNodeForXQuery(query);
    auto attributes = parser.getAttrsMapOfNode(node);
    auto it = attributes.find(name);
    return it != attributes.end() ? it->second : L"<missing>";
}

// An entitlement response around a JSON payload.
inline std::wstring entitlementResponse(const std::wstring& json) {
    std::wstring escaped;
    for (wchar_t c : json) {
        if (c == L'<')
            escaped += L"&lt;";
        else if (c == L'&')
            escaped += L"&amp;";
        else
            escaped += c;
    }
    return L"<krt-response><payload>" + escaped + L"</payload></krt-response>";
}
