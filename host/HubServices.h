#pragma once

// Answers that the stand-in hub gives in place of the hub's own services,
// for scripted replies that "play" a service instead of a fixed text.

#include <string>

#include "host/HubRecords.h"

namespace hub {

// The built-in service of that name, given its argument, or an empty
// function with the reason in error. "localization" answers "LocalizeData"
// requests from the dictionary file the argument names (LocalizationDictionary;
// without a file every key gets its default text or its name). "preferences"
// answers "GetValue" requests with the default value they carry, as a
// preference service that holds nothing.
AnswerFunction serviceNamed(const std::string& name, const std::wstring& argument,
                            std::string& error);

}  // namespace hub
