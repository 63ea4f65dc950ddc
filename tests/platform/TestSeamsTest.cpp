// The object through which tests set the process-wide seams.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "platform/Files.h"
#include "platform/ManualClock.h"
#include "platform/Processes.h"
#include "support/TestSeams.h"
#include "utils/TempFolder.h"

namespace {

void silentLog(std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
               const wchar_t*, ...) {}

bool resolveNothing(const platform::HandleEntry&, std::string&) { return false; }

class TestSeamsTest : public ::testing::Test {
  protected:
    void SetUp() override { std::ofstream(temp.root / "a.txt") << "a"; }
    bool realClock() { return dynamic_cast<platform::RealClock*>(&platform::clock()) != nullptr; }
    bool fileReadable() {
        std::string bytes;
        return platform::readFile((temp.root / "a.txt").wstring(), bytes);
    }
    bool folderIsNetwork() { return platform::isNetworkPath(temp.root.wstring()); }

    TempFolder temp;
    platform::ManualClock clock;
};

TEST_F(TestSeamsTest, ResetPutsBackEverySeamItChanged) {
    QuillbayBLMessageProcessor* const before = QuillbayBLMessageProcessor::GetInstance();
    {
        test_support::TestSeams seams;
        seams.setClock(&clock);
        seams.setHandlePathFunction(&resolveNothing);
        seams.setProcessTableRoot((temp.root / "no-such-table").string());
        seams.injectFileFault(platform::FileOperation::kOpen, (temp.root / "a.txt").wstring(), 5);
        seams.setFileSystemTypeProbe([](const std::wstring&, platform::FileSystemType& type) {
            type.magic = 0x6969;  // NFS
            return true;
        });
        seams.setHostLog(&silentLog);
        seams.setUtilityLog(&silentLog);
        seams.useFreshProcessor();
        ASSERT_FALSE(realClock());
        ASSERT_EQ(platform::handlePathFunction(), &resolveNothing);
        ASSERT_TRUE(platform::listProcessIds().empty());
        ASSERT_TRUE(folderIsNetwork());
        ASSERT_NE(QuillbayBLMessageProcessor::GetInstance(), before);
        // Going out of scope resets, with the fault still planted.
    }
    EXPECT_TRUE(realClock());
    EXPECT_EQ(platform::handlePathFunction(), &platform::resolveHandlePath);
    EXPECT_FALSE(platform::listProcessIds().empty());
    EXPECT_TRUE(fileReadable());
    EXPECT_FALSE(folderIsNetwork());
    EXPECT_EQ(HostLogCallback.load(), nullptr);
    EXPECT_EQ(UtilityLogger.callback.load(), nullptr);
}

// A recorder that holds its own object and goes in the middle of a test
// must not take the fixture's seams with it.
TEST_F(TestSeamsTest, ResetLeavesTheSeamsOfOthersAlone) {
    test_support::TestSeams fixture;
    fixture.setClock(&clock);
    fixture.setHostLog(&silentLog);
    {
        test_support::TestSeams recorder;
        recorder.injectFileFault(platform::FileOperation::kOpen, (temp.root / "a.txt").wstring(), 5,
                                 100);
    }
    EXPECT_FALSE(realClock());
    EXPECT_EQ(HostLogCallback.load(), &silentLog);
    EXPECT_TRUE(fileReadable());
}

TEST_F(TestSeamsTest, ResetAllPutsBackSeamsSetAnyWay) {
    platform::setClock(&clock);
    platform::setHandlePathFunction(&resolveNothing);
    platform::injectFileFault(platform::FileOperation::kOpen, (temp.root / "a.txt").wstring(), 5);
    HostLogCallback.store(&silentLog);
    test_support::TestSeams::resetAll();
    EXPECT_TRUE(realClock());
    EXPECT_EQ(platform::handlePathFunction(), &platform::resolveHandlePath);
    EXPECT_TRUE(fileReadable());
    EXPECT_EQ(HostLogCallback.load(), nullptr);
}

}  // namespace
