#include "host/HubServices.h"

#include <memory>

#include "host/LocalizationDictionary.h"
#include "utils/StringUtils.h"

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
    error = "no service \"" + name + "\" to play (localization)";
    return {};
}

}  // namespace hub
