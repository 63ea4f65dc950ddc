// The main of every test program: GoogleTest's own, plus a listener that puts
// every process-wide seam back to its default once a test and its fixture
// are gone, so that a seam a test forgot cannot reach the next one.

#include <gtest/gtest.h>

#include "support/TestSeams.h"

namespace {

class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { test_support::TestSeams::resetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}
