#pragma once

// Answers that the stand-in hub gives in place of the hub's own services,
// for scripted replies that "play" a service instead of a fixed text.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/HubRecords.h"

namespace hub {

// The hub's preference service (K4Prefs_CoreExt) as a store: "GetValue"
// answers the stored value or the request's default, "SetValue" stores the
// value; other requests get an empty answer. Global and per-user reads share
// one store.
class PreferenceService {
  public:
    std::optional<std::wstring> answer(const SentMessage& sent);
    void set(const std::wstring& appId, const std::wstring& key, const std::wstring& value);
    // std::nullopt when nothing was stored under the key.
    std::optional<std::wstring> get(const std::wstring& appId, const std::wstring& key) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> values_;
};

// The built-in service of that name, given its argument, or an empty
// function with the reason in error. "localization" answers "LocalizeData"
// requests from the dictionary file the argument names (LocalizationDictionary;
// without a file every key gets its default text or its name). "preferences"
// plays a PreferenceService; its argument, when given, presets values as
// "APP/KEY=VALUE" entries separated by ";".
AnswerFunction serviceNamed(const std::string& name, const std::wstring& argument,
                            std::string& error);

}  // namespace hub
