// The shared library as the hub loads it: its export list, and a whole
// conversation through the three entry points found with dlsym.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "applet/Logging.h"
#include "host/HubTest.h"
#include "host/ModuleLoader.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "support/ModuleLibraryFixture.h"

namespace {

// Checks the built library from outside with nm, then talks to it through the loader. runCommand()
// collects a command's standard output and hands back its wait status, or -1 when no pipe could be
// opened. The export tests require status 0 before they read the listing, so a failed nm is not
// taken for a library without symbols. The conversation test uses the fixture's loaded module and
// ends by checking that the processor linked into the test stayed unused.
std::string runCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    // The block is appended by its length, since fread puts no terminator after it. A read of 0
    // bytes ends the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

TEST(ModuleExportsTest, ExportsExactlyTheThreeEntryPoints) {
    int status = 0;
    const std::string listing =
        runCommand(std::string("nm -D --defined-only '") + QUILLBAY_MODULE_PATH + "'", status);
    ASSERT_EQ(status, 0) << listing;
    std::set<std::string> exported;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        // nm prints address, type and name. A line with fewer fields leaves the name empty and is
        // skipped.
        if (name.empty()) continue;
        EXPECT_EQ(type, "T") << name << " is exported but is not a function";
        // Cuts off a symbol version, so initialize@@V1 would count as initialize. Without an @,
        // find gives npos and the whole name is kept.
        exported.insert(name.substr(0, name.find('@')));
    }
    EXPECT_EQ(exported, (std::set<std::string>{"finalize", "initialize", "processMessage"}))
        << listing;
}

TEST(ModuleExportsTest, ShippedLibraryHoldsNoTestSeams) {
    int status = 0;
    // -C turns mangled C++ names into readable ones, so the plain names below can be found.
    // Without -D the listing is not limited to the dynamic symbols.
    const std::string listing =
        runCommand(std::string("nm -C --defined-only '") + QUILLBAY_MODULE_PATH + "'", status);
    ASSERT_EQ(status, 0) << listing;
    for (const char* seam : {"ManualClock", "injectFileFault", "ResetInstanceForTesting"})
        EXPECT_EQ(listing.find(seam), std::string::npos) << seam << " is built into the module";
}

TEST(ModuleExportsTest, LoaderRefusesALibraryThatDoesNotLoad) {
    std::string error;
    EXPECT_EQ(hub::LoadedModule::open("/nonexistent/libQuillbay_BL.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

using ModuleLibraryTest = hub::ModuleLibraryFixture;

TEST_F(ModuleLibraryTest, ConversationThroughTheLoadedLibrary) {
    ASSERT_NE(module_, nullptr);
    const std::wstring xml = initXml();
    ASSERT_EQ(initializeModule(xml), 1);
    auto started = findLog(L"Initialize called: ");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->text, L"Initialize called: " + xml);
    EXPECT_EQ(started->level, kLogInfo);
    EXPECT_EQ(started->product, L"MerrinUI");

    hub::Delivered unknown = hub().deliver(hub::incomingMessage(L"NoSuchMessage", L"<view/>"));
    EXPECT_EQ(unknown.reply, L"");
    // An unknown name and a missing payload are told apart by both results: here an empty reply
    // and a cleared slot, below InvalidArguments and a slot left as it was.
    EXPECT_EQ(unknown.releaseSlot, hub::ReleaseSlot::kCleared);
    auto warning = findLog(L"WARN: NoSuchMessage message is not defined");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->level, kLogWarning);
    EXPECT_EQ(warning->component, L"ProcessMessageManager");
    EXPECT_EQ(warning->tag4, L"MethodNotFound");

    hub::MessageRecord broken = hub::incomingMessage(L"ShowView");
    broken.nullFields = hub::kFieldPayload;
    hub::Delivered refused = hub().deliver(broken);
    EXPECT_EQ(refused.reply, L"InvalidArguments");
    EXPECT_EQ(refused.releaseSlot, hub::ReleaseSlot::kUntouched);

    EXPECT_EQ(hub().finalize(L"Quillbay_BL"), 0);
    EXPECT_TRUE(hasLog(L"Finalize called: Quillbay_BL"));

    // The library kept its own processor: the core linked into this test was
    // never initialised.
    EXPECT_EQ(QuillbayBLMessageProcessor::GetInstance()->appletID, L"");
}

}  // namespace
