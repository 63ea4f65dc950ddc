#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "panel/QuillbayBLMessageProcessor.h"

namespace {

using Processor = QuillbayBLMessageProcessor;

// The size and number texts, with unit texts that show where the number goes.
class SizeTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& texts = processor.syncState;
        texts.setText(SyncText::BytesText, L"@#<space>@# B");
        texts.setText(SyncText::KBText, L"@#<space>@# KB");
        texts.setText(SyncText::MBText, L"@#<space>@# MB");
        texts.setText(SyncText::GBText, L"@#<space>@# GB");
        texts.setText(SyncText::TBText, L"@#<space>@# TB");
        texts.setText(SyncText::DecimalSeperator, L",");
    }
    Processor processor;
};

TEST_F(SizeTextTest, OneDecimalRoundsHalvesAwayFromZeroAndDropsAZeroDigit) {
    const std::vector<std::pair<double, std::wstring>> cases = {
        {0.0, L"0"},    {2.04, L"2"},     {2.25, L"2,3"},     {0.25, L"0,3"},
        {1.75, L"1,8"}, {99.96, L"100"},  {1023.99, L"1024"}, {1.5, L"1,5"},
        {0.04, L"0"},   {12.34, L"12,3"}, {-2.25, L"-2"},
    };
    for (const auto& [value, expected] : cases) {
        std::wstring text;
        EXPECT_TRUE(processor.formatOneDecimal(text, value));
        EXPECT_EQ(text, expected) << value;
    }
}

TEST_F(SizeTextTest, EmptySeparatorJoinsTheDigitDirectly) {
    processor.syncState.setText(SyncText::DecimalSeperator, L"");
    std::wstring text;
    processor.formatOneDecimal(text, 2.5);
    EXPECT_EQ(text, L"25");
}

TEST_F(SizeTextTest, ByteSizeChoosesTheUnitAtEachBoundary) {
    constexpr std::uint64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024, kTB = kGB * 1024;
    const std::vector<std::pair<std::uint64_t, std::wstring>> cases = {
        {0, L"0 B"},
        {1, L"1 B"},
        {1023, L"1023 B"},
        {kKB, L"1 KB"},
        {1536, L"1,5 KB"},
        {kMB - 1, L"1024 KB"},
        {kMB, L"1 MB"},
        {kMB + kMB / 2, L"1,5 MB"},
        {kGB - 1, L"1024 MB"},
        {kGB, L"1 GB"},
        {kTB - 1, L"1024 GB"},
        {kTB, L"1 TB"},
        {kTB * 1024, L"1024 TB"},
        {UINT64_MAX, L"16777216 TB"},
    };
    for (const auto& [bytes, expected] : cases) {
        std::wstring text;
        processor.formatByteSize(text, bytes);
        EXPECT_EQ(text, expected) << bytes;
    }
}

TEST_F(SizeTextTest, UnitWithoutPlaceholderIsReturnedUnchanged) {
    processor.syncState.setText(SyncText::KBText, L"kilobytes");
    processor.syncState.setText(SyncText::BytesText, L"@#<space>@# of @#<space>@#");
    std::wstring text;
    processor.formatByteSize(text, 2048);
    EXPECT_EQ(text, L"kilobytes");
    processor.formatByteSize(text, 7);
    EXPECT_EQ(text, L"7 of 7");
}

}  // namespace
