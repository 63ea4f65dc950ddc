// The documents written straight to text must read exactly as the same
// documents built in the tree and serialised, and whatever the writer cannot
// write that way must come out of the tree.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "applet/PayloadDocument.h"
#include "utils/XmlTextWriter.h"

namespace {

// A fill written once for both builders.
struct Fill {
    std::function<void(XmlTextWriter&)> writer;
    std::function<void(PayloadDocument&)> tree;
};

#define BOTH(body)                                                             \
    Fill {                                                                     \
        [&](XmlTextWriter& doc) { body; }, [&](PayloadDocument& doc) { body; } \
    }

std::wstring treeText(const std::wstring& root, const Fill& fill) {
    PayloadDocument document(root);
    if (!document.isValid()) return std::wstring();
    fill.tree(document);
    return document.text();
}

struct WrittenText {
    bool complete;
    std::wstring text;
};

WrittenText writtenText(const std::wstring& root, const Fill& fill) {
    XmlTextWriter writer(root);
    fill.writer(writer);
    const bool complete = writer.complete();
    return {complete, writer.text()};
}

std::wstring builtText(const std::wstring& root, const Fill& fill) {
    struct Both {
        const Fill& fill;
        void operator()(XmlTextWriter& w) const { fill.writer(w); }
        void operator()(PayloadDocument& d) const { fill.tree(d); }
    };
    return PayloadDocument::build(root, Both{fill});
}

struct ShapeCase {
    const char* label;
    std::wstring root;
    Fill fill;
};

TEST(PayloadTextTest, WrittenDocumentsReadAsTheTreeSerialisesThem) {
    const std::wstring text = L"a & b < c > d \"q\" 'a' \t\n\r \x01\x1f\x7f é € 𝄞";
    const std::vector<ShapeCase> cases = {
        {"root alone", L"data", BOTH((void)doc)},
        {"empty and filled children", L"data", BOTH(doc.add(L"a", L""); doc.add(L"b", L"x"))},
        {"escaped and kept characters", L"m", BOTH(doc.add(L"t", text))},
        {"numbers and booleans", L"n",
         BOTH(doc.addInt(L"zero", 0); doc.addInt(L"min", LLONG_MIN); doc.addInt(L"max", LLONG_MAX);
              doc.addBool(L"t", true); doc.addBool(L"f", false))},
        {"nested, then back at the root", L"r",
         BOTH(using E = typename std::decay_t<decltype(doc)>::Element; E outer; E inner;
              doc.add(L"outer", L"", doc.root(), outer); doc.add(L"inner", L"v", outer, inner);
              doc.add(L"leaf", L"", inner); doc.add(L"sibling", L"", outer);
              doc.add(L"tail", L"end"))},
        {"text before children", L"r",
         BOTH(using E = typename std::decay_t<decltype(doc)>::Element; E mixed;
              doc.add(L"mixed", L"lead", doc.root(), mixed); doc.add(L"c", L"", mixed))},
        {"names with digits, dots, dashes and colons", L"ns:root",
         BOTH(doc.add(L"_a1.b-c", L"1"); doc.add(L"x:y", L"2"))},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const WrittenText written = writtenText(c.root, c.fill);
        EXPECT_TRUE(written.complete);
        EXPECT_EQ(written.text, treeText(c.root, c.fill));
    }
}

// Every character the tree keeps unchanged is written as the tree writes
// it; values are cut into runs of writable characters so that one document
// checks thousands of them.
TEST(PayloadTextTest, EveryCharacterTheWriterTakesReadsAsInTheTree) {
    constexpr std::uint32_t kRun = 0x2000;
    int refused = 0;
    for (std::uint32_t begin = 0; begin <= 0x10FFFF; begin += kRun) {
        std::wstring value;
        for (std::uint32_t u = begin; u < begin + kRun && u <= 0x10FFFF; ++u) {
            const std::wstring one(1, static_cast<wchar_t>(u));
            if (XmlTextWriter::writable(one)) {
                value += one;
            } else {
                ++refused;
            }
        }
        const Fill fill = BOTH(doc.add(L"v", value));
        const WrittenText written = writtenText(L"r", fill);
        ASSERT_TRUE(written.complete) << std::hex << begin;
        ASSERT_EQ(written.text, treeText(L"r", fill)) << std::hex << begin;
    }
    // NUL and the surrogate halves.
    EXPECT_EQ(refused, 1 + 0x800);
}

// What the writer gives up on, the tree builds (and logs what it refuses);
// the text is the tree's either way.
TEST(PayloadTextTest, WhatTheWriterLeavesToTheTreeComesOutOfTheTree) {
    std::wstring withNul = L"before";
    withNul += L'\0';
    withNul += L"after";
    const std::wstring beyondUnicode(1, static_cast<wchar_t>(0x110000));
    const std::vector<ShapeCase> cases = {
        {"a value with a NUL", L"r", BOTH(doc.add(L"a", withNul); doc.add(L"b", L"x"))},
        {"a character outside Unicode", L"r", BOTH(doc.add(L"a", beyondUnicode))},
        {"a lone surrogate half", L"r", BOTH(doc.add(L"a", std::wstring(1, wchar_t(0xDC00))))},
        {"a name that is not an XML name", L"r", BOTH(doc.add(L"1a", L"x"); doc.add(L"b", L"y"))},
        {"a name beyond ASCII", L"r", BOTH(doc.add(L"née", L"x"))},
        {"a root name beyond ASCII", L"ré", BOTH(doc.add(L"a", L"x"))},
        {"a root name that is not a name", L"1r", BOTH(doc.add(L"a", L"x"))},
        {"an element under one already closed", L"r",
         BOTH(using E = typename std::decay_t<decltype(doc)>::Element; E first;
              doc.add(L"first", L"", doc.root(), first); doc.add(L"second", L"");
              doc.add(L"late", L"x", first))},
        {"deeper than the writer goes", L"r",
         BOTH(using E = typename std::decay_t<decltype(doc)>::Element; E parent = doc.root();
              for (int i = 0; i < 9; ++i) {
                  E child;
                  doc.add(L"d", L"", parent, child);
                  parent = child;
              })},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(writtenText(c.root, c.fill).complete);
        EXPECT_EQ(builtText(c.root, c.fill), treeText(c.root, c.fill));
    }
}

}  // namespace
