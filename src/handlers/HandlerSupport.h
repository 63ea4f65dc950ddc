#pragma once

// Small readers of XML that the message handlers share.

#include <map>
#include <string>

#include "utils/XMLParser.h"

namespace handlers {

// The query's text; empty when it selects nothing.
inline std::wstring valueOf(XMLParser& document, const wchar_t* query) {
    std::wstring value;
    document.stringValueForXQuery(query, value);
    return value;
}

// The attribute's value; empty when the element has none of that name.
inline std::wstring attributeOf(const std::map<std::wstring, std::wstring>& attributes,
                                const wchar_t* name) {
    auto it = attributes.find(name);
    return it != attributes.end() ? it->second : std::wstring();
}

}  // namespace handlers
