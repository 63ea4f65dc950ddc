#include <gtest/gtest.h>

#include "UtilLogRecorder.h"
#include "platform/DynamicLibrary.h"
#include "utils/NativeLibrary.h"

namespace {

using Cosine = double (*)(double);

TEST(NativeLibraryTest, LoadsALibraryAndFindsItsFunction) {
    NativeLibrary library;
    auto cosine = reinterpret_cast<Cosine>(library.load(L"libm.so.6", "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.load(L"libm.so.6", "no_such_function_here"), nullptr);
}

TEST(NativeLibraryTest, HeldLibraryServesLaterLookUpsWhateverPathTheyName) {
    UtilLogRecorder log;
    NativeLibrary library;
    ASSERT_NE(library.load(L"libm.so.6", "cos"), nullptr);
    EXPECT_NE(library.load(L"/no/such/library.so", "sin"), nullptr);
    EXPECT_TRUE(log.lines().empty());
    library.unload();
    // Released: the next call loads again, and this path fails.
    EXPECT_EQ(library.load(L"/no/such/library.so", "sin"), nullptr);
}

TEST(NativeLibraryTest, FailedLoadIsLoggedOnEveryAttempt) {
    UtilLogRecorder log;
    NativeLibrary library;
    EXPECT_EQ(library.load(L"/no/such/library.so", "cos"), nullptr);
    EXPECT_EQ(library.load(L"/no/such/library.so", "cos"), nullptr);
    // Each call tries again; this one succeeds.
    EXPECT_NE(library.load(L"libm.so.6", "cos"), nullptr);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, kLogError);
        EXPECT_EQ(line.component, L"NativeLibrary");
        EXPECT_EQ(line.text, L"Unable to load library at path: /no/such/library.so. Error: " +
                                 std::to_wstring(platform::kErrorModNotFound));
    }
}

}  // namespace
