#pragma once

// Small readers that the message handlers share.

#include <map>
#include <string>

namespace handlers {

// The attribute's value; empty when the element has none of that name.
inline std::wstring attributeOf(const std::map<std::wstring, std::wstring>& attributes,
                                const wchar_t* name) {
    auto it = attributes.find(name);
    return it != attributes.end() ? it->second : std::wstring();
}

}  // namespace handlers
