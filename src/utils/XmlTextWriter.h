#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Writes a small document's text straight out, element after element, with
// exactly the text XMLParser gives for the same elements appended to its
// tree and serialised. The module's hot messages are built this way, so
// that they need neither a tree nor a round trip through UTF-8.
//
// It takes only what it can write the same way: plain ASCII names, and
// values whose characters the tree keeps unchanged. Anything else (or an
// element under one that is already closed) makes it give up, and the
// caller builds the document in the tree instead, which also logs what the
// tree refuses. Elements are closed when an element is added further up, or
// when the text is taken.
class XmlTextWriter {
  public:
    // An element written so far; a default element is none.
    struct Element {
        std::uint32_t id = 0;
    };

    explicit XmlTextWriter(std::wstring_view rootName);

    // False once anything has needed the tree; the text is then incomplete.
    bool complete() const { return complete_; }
    const Element& root() const { return root_; }

    // Each appends an element with value as its text unless empty, and
    // answers false (giving up) as above.
    bool add(std::wstring_view name, std::wstring_view value) { return add(name, value, root_); }
    bool add(std::wstring_view name, std::wstring_view value, const Element& parent) {
        Element ignored;
        return add(name, value, parent, ignored);
    }
    bool add(std::wstring_view name, std::wstring_view value, const Element& parent,
             Element& appended);
    bool addBool(std::wstring_view name, bool value) {
        return add(name, value ? L"true" : L"false");
    }
    bool addInt(std::wstring_view name, long long value);

    // The whole text, every element closed; empty when incomplete.
    std::wstring text();

    // Whether the tree would keep the value's characters as they are, so
    // that they can be written (escaped) without it.
    static bool writable(std::wstring_view value);

  private:
    struct Open {
        std::uint32_t id;
        std::size_t nameBegin;  // where the name stands in the text
        std::size_t nameLength;
    };

    bool giveUp();
    void closeTop();
    void startElement(std::wstring_view name);
    // False, with the text incomplete, at a character the tree may change.
    bool appendEscaped(std::wstring_view value);

    // Deeper documents go to the tree; none of the hot ones is.
    static constexpr std::size_t kMaxDepth = 8;

    std::wstring out_;
    std::array<Open, kMaxDepth> open_{};
    std::size_t depth_ = 0;
    // Whether the innermost open element's start tag still waits for its
    // ">" (it has no content yet, and ends as "<name/>" if none comes).
    bool tagPending_ = false;
    bool complete_ = true;
    std::uint32_t nextId_ = 1;
    Element root_;
};
