#pragma once

// Reads back the documents the module builds, with pugixml directly, so the
// tests do not depend on the module's own parser.

#include <cstring>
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
        return childNamesOf(node(path));
    }

    bool has(const std::string& path) const { return static_cast<bool>(node(path)); }
    std::wstring text(const std::string& path) const { return textOf(node(path)); }
    std::wstring attribute(const std::string& path, const char* name) const {
        return attributeOf(node(path), name);
    }

    // The element children of the node at path, in order; with a name, only
    // those of that name. For lists whose entries share one name.
    std::vector<pugi::xml_node> elements(const std::string& path,
                                         const char* name = nullptr) const {
        std::vector<pugi::xml_node> found;
        for (pugi::xml_node c : node(path).children()) {
            if (c.type() == pugi::node_element &&
                (name == nullptr || std::strcmp(c.name(), name) == 0))
                found.push_back(c);
        }
        return found;
    }

    // The same readings on a node in hand (an entry of elements()).
    static std::vector<std::wstring> childNamesOf(pugi::xml_node n) {
        std::vector<std::wstring> names;
        for (pugi::xml_node c : n.children()) {
            if (c.type() == pugi::node_element) names.push_back(wide(c.name()));
        }
        return names;
    }
    // The node's text, or with a child name the text of that child.
    static std::wstring textOf(pugi::xml_node n, const char* child = nullptr) {
        return wide((child ? n.child(child) : n).child_value());
    }
    static std::wstring attributeOf(pugi::xml_node n, const char* name) {
        return wide(n.attribute(name).value());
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
