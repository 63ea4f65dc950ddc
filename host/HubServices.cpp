/*
 * Builds the functions that answer a send in place of a hub service. serviceNamed creates the
 * service object, fills it from the argument and returns a lambda that shares ownership of it, so
 * the state lives as long as some copy of the function does. Preference requests are parsed from
 * the payload XML and end in a map guarded by a mutex.
 */
#include "host/HubServices.h"

#include <memory>

#include "host/LocalizationDictionary.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace hub {

std::optional<std::wstring> PreferenceService::answer(const SentMessage& sent) {
    const std::wstring& command = sent.record.messageName;
    // Empty text is returned rather than std::nullopt, which would make the hub answer a null
    // pointer.
    if (command != L"GetValue" && command != L"SetValue") return std::wstring();
    XMLParser request;
    if (!request.initWithXMLString(sent.record.payload)) return std::wstring();
    std::wstring appId, key, value;
    request.stringValueForXQuery(L"//k4prefs/appID", appId);
    request.stringValueForXQuery(L"//k4prefs/key", key);
    if (command == L"SetValue") {
        request.stringValueForXQuery(L"//k4prefs/value", value);
        set(appId, key, value);
        return std::wstring();
    }
    // A stored value wins over the request's default, even when it is empty. get and set lock the
    // mutex themselves, so it must not be held here: std::mutex is not recursive.
    if (std::optional<std::wstring> stored = get(appId, key)) return stored;
    request.stringValueForXQuery(L"//k4prefs/default", value);
    return value;
}

void PreferenceService::set(const std::wstring& appId, const std::wstring& key,
                            const std::wstring& value) {
    std::lock_guard lock(mutex_);
    values_[{appId, key}] = value;
}

std::optional<std::wstring> PreferenceService::get(const std::wstring& appId,
                                                   const std::wstring& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find({appId, key});
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// error is written only on failure, so success shows in the returned function, not in error.
AnswerFunction serviceNamed(const std::string& name, const std::wstring& argument,
                            std::string& error) {
    if (name == "localization") {
        auto dictionary = std::make_shared<LocalizationDictionary>();
        if (!argument.empty() && !dictionary->load(argument)) {
            error = "the dictionary " + StringUtils::toUTF8String(argument) + " does not load";
            return {};
        }
        return [dictionary](const SentMessage& sent) -> std::optional<std::wstring> {
            return dictionary->answer(sent.record.payload);
        };
    }
    if (name == "preferences") {
        auto service = std::make_shared<PreferenceService>();
        std::wstring entries = argument;
        for (std::size_t start = 0; start < entries.size();) {
            std::size_t end = entries.find(L';', start);
            if (end == std::wstring::npos) end = entries.size();
            const std::wstring entry = entries.substr(start, end - start);
            start = end + 1;
            // Lets a trailing or doubled ";" pass.
            if (entry.empty()) continue;
            const std::size_t equals = entry.find(L'=');
            // Searching backwards from the equals sign lets the app id and the value contain
            // slashes. "Q/zoom=a=b/c" has its slash at 1 and its first equals sign at 6, giving
            // app "Q", key "zoom" and value "a=b/c".
            const std::size_t slash = entry.rfind(L'/', equals);
            if (equals == std::wstring::npos || slash == std::wstring::npos) {
                error = "a preference is preset as APP/KEY=VALUE, not \"" +
                        StringUtils::toUTF8String(entry) + "\"";
                return {};
            }
            service->set(entry.substr(0, slash), entry.substr(slash + 1, equals - slash - 1),
                         entry.substr(equals + 1));
        }
        return [service](const SentMessage& sent) { return service->answer(sent); };
    }
    error = "no service \"" + name + "\" to play (localization, preferences)";
    return {};
}

}  // namespace hub
