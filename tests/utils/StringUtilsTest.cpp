#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "UtilLogRecorder.h"
#include "utils/StringUtils.h"

namespace {

TEST(StringUtilsTest, EuroSignRoundTripsThroughUtf8) {
    std::string utf8;
    ASSERT_TRUE(StringUtils::nativeToUTF8(L"\u20AC", utf8));
    EXPECT_EQ(utf8, "\xE2\x82\xAC");
    std::wstring wide;
    ASSERT_TRUE(StringUtils::utf8ToNative(utf8.c_str(), wide));
    EXPECT_EQ(wide, L"\u20AC");

    utf8 = "stale";
    EXPECT_TRUE(StringUtils::nativeToUTF8(L"", utf8));
    EXPECT_EQ(utf8, "");
    wide = L"stale";
    EXPECT_TRUE(StringUtils::utf8ToNative("", wide));
    EXPECT_EQ(wide, L"");
}

TEST(StringUtilsTest, Int64ToWStringWritesPlainDecimal) {
    struct Case {
        std::int64_t value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0"},
        {-42, L"-42"},
        {1234567, L"1234567"},
        {INT64_MAX, L"9223372036854775807"},
        {INT64_MIN, L"-9223372036854775808"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"old";
        EXPECT_TRUE(StringUtils::int64ToWString(c.value, out));
        EXPECT_EQ(out, c.text);
    }
}

TEST(StringUtilsTest, ParseUInt64Table) {
    struct Case {
        const wchar_t* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {L"", 0},
        {L"42", 42},
        {L"0x1F", 31},
        {L"0X1f", 31},
        {L"x12", 0},
        {L" 7", 7},
        {L"-5", -5},
        {L"+8", 8},
        {L"12abc", 12},
        {L"abc", 0},
        {L"0x", 0},                  // the hexadecimal read fails
        {L"0xFFFFFFFFFFFFFFFF", 0},  // does not fit a signed number: read fails
        {L"0x7FFFFFFFFFFFFFFF", INT64_MAX},
        {L"99999999999999999999", INT64_MAX},  // decimal saturates
        {L"-99999999999999999999", INT64_MIN},
        {L" 0x10", 0},  // the prefix counts only at the very start
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::parseUInt64(c.text), c.value) << "text: \"" << c.text << "\"";
    }
}

bool isUpperHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); }

TEST(StringUtilsTest, GuidTextHasRegistryFormAndIsNew) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        std::wstring guid;
        ASSERT_TRUE(StringUtils::createGUIDString(guid));
        ASSERT_EQ(guid.size(), 38u) << guid;
        EXPECT_EQ(guid.front(), L'{');
        EXPECT_EQ(guid.back(), L'}');
        for (std::size_t p = 1; p < 37; ++p) {
            if (p == 9 || p == 14 || p == 19 || p == 24) {
                EXPECT_EQ(guid[p], L'-') << guid;
            } else {
                EXPECT_TRUE(isUpperHex(guid[p])) << guid;
            }
        }
        EXPECT_EQ(guid[15], L'4') << "random GUIDs are version 4: " << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

std::string repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

TEST(StringUtilsTest, Base64Table) {
    struct Case {
        std::string input;
        std::string encoded;
    };
    const Case cases[] = {
        {"abc", "YWJj"},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abcd", "YWJjZA=="},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
        // 57 bytes fill one line exactly: no break after the last line.
        {std::string(57, 'x'), repeat("eHh4", 19)},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(StringUtils::utilEncodeDataInBase64(
            reinterpret_cast<const unsigned char*>(c.input.data()), c.input.size(), out));
        EXPECT_EQ(out, c.encoded);
    }
}

TEST(StringUtilsTest, Base64BreaksLinesAfter76Characters) {
    const std::string input(58, 'q');
    std::string out;
    ASSERT_TRUE(StringUtils::utilEncodeDataInBase64(
        reinterpret_cast<const unsigned char*>(input.data()), input.size(), out));
    ASSERT_EQ(out.size(), 76u + 2u + 4u);
    EXPECT_EQ(out.substr(76, 2), "\r\n");
    EXPECT_EQ(out.substr(0, 4), "cXFx");
    EXPECT_EQ(out.substr(78), "cQ==");

    // 114 bytes make 152 characters: two full lines and a single break.
    const std::string longer(114, 'q');
    ASSERT_TRUE(StringUtils::utilEncodeDataInBase64(
        reinterpret_cast<const unsigned char*>(longer.data()), longer.size(), out));
    EXPECT_EQ(out.size(), 154u);
    EXPECT_EQ(out.find("\r\n"), 76u);
    EXPECT_EQ(out.rfind("\r\n"), 76u);
}

TEST(StringUtilsTest, Base64RefusesMissingInput) {
    UtilLogRecorder log;
    std::string out = "unchanged";
    const unsigned char byte = 1;
    EXPECT_FALSE(StringUtils::utilEncodeDataInBase64(nullptr, 3, out));
    EXPECT_FALSE(StringUtils::utilEncodeDataInBase64(&byte, 0, out));
    EXPECT_EQ(out, "unchanged");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, kLogError);
    EXPECT_EQ(lines[0].component, L"StringUtils");
    EXPECT_EQ(lines[0].text, L"Invalid arguments to utilEncodeDataInBase64");
}

TEST(StringUtilsTest, UrlEncodeTable) {
    struct Case {
        const wchar_t* text;
        const wchar_t* encoded;
    };
    const Case cases[] = {
        {L"a b/\u20AC", L"a%20b%2F%E2%82%AC"},
        {L"AZaz09~-_.", L"AZaz09~-_."},
        {L"a+b&c=d?e#f%", L"a%2Bb%26c%3Dd%3Fe%23f%25"},
        {L"\u00E9", L"%C3%A9"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_TRUE(StringUtils::urlEncode(text));
        EXPECT_EQ(text, c.encoded);
    }
    std::wstring empty;
    EXPECT_FALSE(StringUtils::urlEncode(empty));
    EXPECT_EQ(empty, L"");
}

TEST(StringUtilsTest, ReplaceAllTable) {
    struct Case {
        const wchar_t* text;
        const wchar_t* search;
        const wchar_t* replacement;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"abxab", L"ab", L"abab", L"ababxabab"},  // inserted text is not searched again
        {L"@#<cloudName>@# has @#<cloudName>@#", L"@#<cloudName>@#", L"Tessaly",
         L"Tessaly has Tessaly"},
        {L"aaaa", L"aa", L"a", L"aa"},
        {L"abc", L"x", L"y", L"abc"},
        {L"abc", L"b", L"", L"ac"},
        {L"", L"a", L"b", L""},
        {L"abc", L"", L"z", L"abc"},  // an empty search text changes nothing
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        StringUtils::replaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, c.result) << "in \"" << c.text << "\" replace \"" << c.search << "\"";
    }
}

TEST(StringUtilsTest, SplitStringTable) {
    using Parts = std::vector<std::wstring>;
    struct Case {
        const wchar_t* text;
        const wchar_t* delimiter;
        Parts parts;
    };
    const Case cases[] = {
        {L"1.2.3", L".", {L"1", L"2", L"3"}},
        {L"1..3", L".", {L"1", L"", L"3"}},
        {L"1.", L".", {L"1", L""}},
        {L".1", L".", {L"", L"1"}},
        {L"", L".", {}},
        {L"abc", L".", {L"abc"}},
        {L"a::b:c", L"::", {L"a", L"b:c"}},
        {L"abc", L"", {L"abc"}},
    };
    for (const auto& c : cases) {
        Parts parts = {L"left over"};
        splitString(c.text, c.delimiter, parts);
        EXPECT_EQ(parts, c.parts) << "text: \"" << c.text << "\"";
    }
}

TEST(StringUtilsTest, ToUpperChangesOnlyAsciiLetters) {
    EXPECT_EQ(StringUtils::toUpper(L"abc-XYZ_09 z{"), L"ABC-XYZ_09 Z{");
    EXPECT_EQ(StringUtils::toUpper(L"\u00E9\u00DF\u0444"), L"\u00E9\u00DF\u0444");
    EXPECT_EQ(StringUtils::toUpper(L""), L"");
}

TEST(StringUtilsTest, ParseVersionStringTable) {
    using Numbers = std::vector<std::int64_t>;
    struct Case {
        const wchar_t* text;
        Numbers numbers;
    };
    const Case cases[] = {
        {L"4.3.1", {4, 3, 1}}, {L"1..2", {1, 0, 2}}, {L"1.a", {1, 0}}, {L"", {}},
        {L"0x10.2", {16, 2}},  {L"7.", {7, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseVersionString(c.text), c.numbers) << "text: \"" << c.text << "\"";
    }
}

TEST(StringUtilsTest, CompareVersionStringsTable) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int result;
    };
    const Case cases[] = {
        {L"4.3.1", L"4.10", -1},     {L"4.10", L"4.3.1", 1}, {L"1.0", L"1", 1}, {L"1", L"1.0", -1},
        {L"2.0.0", L"2.0.0", 0},     {L"1.a", L"1.0", 0},    {L"", L"", 0},     {L"", L"0", -1},
        {L"10.0", L"9.9.9", 1},      {L"1.-1", L"1.0", -1},  // parts compare as signed numbers
        {L"3.0.0.1", L"3.0.0.0", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersionStrings(c.a, c.b), c.result) << c.a << " vs " << c.b;
    }
}

}  // namespace
