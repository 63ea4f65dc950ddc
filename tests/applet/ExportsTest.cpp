#include <gtest/gtest.h>

#include "applet/HostRecords.h"

TEST(ExportsTest, NullArgumentsAreRejected) {
    EXPECT_EQ(initialize(nullptr, nullptr), 0);
    EXPECT_EQ(finalize(nullptr), 0);
    ReleaseFunction release = nullptr;
    EXPECT_STREQ(processMessage(nullptr, &release), L"InvalidArguments");
}
