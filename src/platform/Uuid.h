#pragma once

#include <string>

namespace platform {

// A new random (version 4) GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper-case hexadecimal, 38 characters.
std::string newGuidText();

}  // namespace platform
