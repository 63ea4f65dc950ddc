#pragma once

// Reads back the documents the module builds, with pugixml directly, so the
// tests do not depend on the module's own parser.

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "utils/StringUtils.h"

class DocumentReader {
  public:
    explicit DocumentReader(const std::wstring& text) {
        const std::string utf8 = StringUtils::toUTF8String(text);
        loaded_ = static_cast<bool>(doc_.load_buffer(utf8.data(), utf8.size()));
    }

    bool loaded() const { return loaded_; }
    std::wstring rootName() const { return wide(doc_.document_element().name()); }

    // Names of the element children of the node at path ("" is the root).
    std::vector<std::wstring> childNames(const std::string& path = "") const {
        std::vector<std::wstring> names;
        for (pugi::xml_node c : node(path).children()) {
            if (c.type() == pugi::node_element) names.push_back(wide(c.name()));
        }
        return names;
    }

    bool has(const std::string& path) const { return static_cast<bool>(node(path)); }
    std::wstring text(const std::string& path) const { return wide(node(path).child_value()); }
    std::wstring attribute(const std::string& path, const char* name) const {
        return wide(node(path).attribute(name).value());
    }

    // Path relative to the root, "a/b"; "" is the root.
    pugi::xml_node node(const std::string& path) const {
        pugi::xml_node root = doc_.document_element();
        if (path.empty()) return root;
        return root.first_element_by_path(path.c_str());
    }

  private:
    static std::wstring wide(const char* s) { return StringUtils::fromUTF8String(s); }

    pugi::xml_document doc_;
    bool loaded_ = false;
};
