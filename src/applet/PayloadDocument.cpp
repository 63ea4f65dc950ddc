#include "applet/PayloadDocument.h"

PayloadDocument::PayloadDocument(const std::wstring& rootName) {
    valid_ = parser_.initWithXMLString(L"<" + rootName + L"/>") && parser_.getRootNode(root_);
}

bool PayloadDocument::add(const std::wstring& name, const std::wstring& value) {
    if (!valid_) return false;
    return parser_.addChildToNode(name, value, root_);
}

bool PayloadDocument::add(const std::wstring& name, const std::wstring& value,
                          const XmlElement& parent, XmlElement& appended) {
    if (!valid_) return false;
    return parser_.addChildToNode(name, value, parent, appended);
}

bool PayloadDocument::addBool(const std::wstring& name, bool value) {
    return add(name, boolText(value));
}

bool PayloadDocument::addInt(const std::wstring& name, long long value) {
    return add(name, std::to_wstring(value));
}

bool PayloadDocument::addAttribute(const XmlElement& element, const std::wstring& name,
                                   const std::wstring& value) {
    if (!valid_) return false;
    return parser_.addAttributeToNode(element, name, value);
}

std::wstring PayloadDocument::text() {
    std::wstring out;
    if (!valid_ || !parser_.getXMLString(out)) return std::wstring();
    return out;
}
