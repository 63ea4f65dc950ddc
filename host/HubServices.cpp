#include "host/HubServices.h"

#include <memory>

#include "host/LocalizationDictionary.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace hub {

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
        // A preference service that holds nothing: every read gets the
        // default the request names.
        return [](const SentMessage& sent) -> std::optional<std::wstring> {
            XMLParser request;
            std::wstring value;
            if (request.initWithXMLString(sent.record.payload))
                request.stringValueForXQuery(L"//k4prefs/default", value);
            return value;
        };
    }
    error = "no service \"" + name + "\" to play (localization, preferences)";
    return {};
}

}  // namespace hub
