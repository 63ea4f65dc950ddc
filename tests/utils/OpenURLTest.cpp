#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/Opener.h"
#include "support/TestSeams.h"
#include "utils/URLUtils.h"

namespace {

// Replaces the desktop opener for one test and records what it was given.
class OpenerRecorder {
  public:
    OpenerRecorder() {
        seams.setOpenHook([this](const std::string& target) {
            std::lock_guard lock(mutex);
            opened.push_back(target);
            return true;
        });
    }

    std::vector<std::string> targets() {
        std::lock_guard lock(mutex);
        return opened;
    }

  private:
    std::mutex mutex;
    std::vector<std::string> opened;
    test_support::TestSeams seams;
};

TEST(OpenURLTest, AppendsTheFixedQuery) {
    struct Case {
        const wchar_t* url;
        const char* opened;
    };
    const Case cases[] = {
        {L"https://tessaly.example/files", "https://tessaly.example/files?mv=product&mv2=wexo"},
        {L"https://tessaly.example/files?", "https://tessaly.example/files?mv=product&mv2=wexo"},
        {L"https://tessaly.example/f?id=7", "https://tessaly.example/f?id=7&mv=product&mv2=wexo"},
        {L"https://tessaly.example/f?id=7&", "https://tessaly.example/f?id=7&&mv=product&mv2=wexo"},
        {L"https://tessaly.example/f?a?", "https://tessaly.example/f?a?&mv=product&mv2=wexo"},
        {L"HTTP://Tessaly.example", "HTTP://Tessaly.example?mv=product&mv2=wexo"},
        {L"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x?mv=product&mv2=wexo"},
        {L"https://user@[::1]:443/", "https://user@[::1]:443/?mv=product&mv2=wexo"},
        {L"https://t.example/\u00E9t\u00E9",
         "https://t.example/\xC3\xA9t\xC3\xA9?mv=product&mv2=wexo"},
    };
    for (const auto& c : cases) {
        OpenerRecorder opener;
        EXPECT_TRUE(openURLInDefaultBrowser(c.url)) << c.url;
        EXPECT_EQ(opener.targets(), std::vector<std::string>{c.opened}) << c.url;
    }
}

TEST(OpenURLTest, RefusesWhatIsNotAWebAddress) {
    const wchar_t* refused[] = {
        L"",
        L"tessaly.example/files",
        L"file:///etc/passwd",
        L"javascript:alert(1)",
        L"ftp://tessaly.example/",
        L"smb://server/share",
        L"custom-handler://run?cmd=x",
        L"https://",
        L"https:///path-only",
        L"http://:80/",
        L"https://user@/x",
        L"https://[::1/",
        L"https://tessaly.example/a b",
        L"https://tessaly.example/\n--new-window",
        L"https:/tessaly.example",
        L"-https://tessaly.example",
    };
    for (const wchar_t* url : refused) {
        OpenerRecorder opener;
        EXPECT_FALSE(openURLInDefaultBrowser(url)) << "url: " << url;
        EXPECT_TRUE(opener.targets().empty()) << "url: " << url;
    }
}

TEST(OpenURLTest, OpenerAnswerDoesNotChangeTheResult) {
    test_support::TestSeams seams;
    seams.setOpenHook([](const std::string&) { return false; });
    EXPECT_TRUE(openURLInDefaultBrowser(L"https://tessaly.example/"));
}

}  // namespace
