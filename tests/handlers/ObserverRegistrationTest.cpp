#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/HubTest.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ThreadSafety.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kCreate = L"sync.in.request.observer.create";

class ObserverRegistrationTest : public hub::HubTest {
  protected:
    void SetUp() override {
        hub::HubTest::SetUp();
        ASSERT_EQ(initializeModule(initXml(L"Quillbay_BL_7")), 1);
        PanelStateGuard lock(processor());
        processor().userProfile.userId = L"user-42";
    }
    QuillbayBLMessageProcessor& processor() { return *QuillbayBLMessageProcessor::GetInstance(); }
};

TEST_F(ObserverRegistrationTest, RequestNamesTheUserTheAppletAndEveryNotification) {
    processor().SendObserverCreate();

    auto sent = hub_->findSent(kCreate);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->record.targetKind, L"CmdCtr");
    EXPECT_EQ(sent->record.targetId, L"BRDL");
    EXPECT_EQ(sent->record.isAsync, 1);

    XMLParser document;
    ASSERT_TRUE(document.initWithXMLString(sent->record.payload));
    XmlElement root;
    ASSERT_TRUE(document.getRootNode(root));
    EXPECT_EQ(root.name(), L"message");
    EXPECT_FALSE(root.raw().first_attribute()) << "the values are elements, not attributes";

    std::vector<std::wstring> names;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> observed;
    for (pugi::xml_node child : root.raw().children()) {
        names.push_back(pugi::as_wide(child.name()));
        texts.push_back(XMLParser::textOf(child));
        if (std::wstring(names.back()) == L"observe") {
            observed.push_back(pugi::as_wide(child.attribute("type").value()));
            EXPECT_EQ(std::distance(child.attributes_begin(), child.attributes_end()), 1);
            EXPECT_FALSE(child.first_child());
        }
    }
    const std::vector<std::wstring> expectedNames = {
        L"filteruserid", L"type",    L"requestid", L"filterjob", L"observe",
        L"observe",      L"observe", L"observe",   L"observe",   L"observe"};
    EXPECT_EQ(names, expectedNames);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], L"user-42");
    EXPECT_EQ(texts[1], kCreate);
    EXPECT_EQ(texts[2], L"Quillbay_BL_7");
    EXPECT_EQ(texts[3], L"files");
    const std::vector<std::wstring> expectedObserved = {
        L"sync.out.notify.job.status",       L"sync.out.notify.job.progress",
        L"sync.out.notify.job.quota",        L"sync.out.notify.job.fileevent",
        L"sync.out.notify.job.fileprogress", L"sync.out.notify.job.menuselected"};
    EXPECT_EQ(observed, expectedObserved);
}

// Two registrations would double every notification, and sign-out destroys
// only the observer it knows.
TEST_F(ObserverRegistrationTest, SecondCreateIsSkippedWhilePendingOrRegistered) {
    processor().SendObserverCreate();
    processor().SendObserverCreate();
    EXPECT_EQ(hub_->countSent(kCreate), 1u);

    {
        PanelStateGuard lock(processor());
        processor().observerId = L"observer-1";
    }
    processor().SendObserverCreate();
    EXPECT_EQ(hub_->countSent(kCreate), 1u);

    processor().forgetObserver();
    processor().SendObserverCreate();
    EXPECT_EQ(hub_->countSent(kCreate), 2u);
}

TEST_F(ObserverRegistrationTest, ConcurrentCreatesSendOneRequest) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([this] { processor().SendObserverCreate(); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(hub_->countSent(kCreate), 1u);
}

TEST_F(ObserverRegistrationTest, ObserveElementTakesAnOptionalSecondAttribute) {
    XMLParser document;
    XmlElement root;
    ASSERT_TRUE(document.initWithXMLString(L"<message/>") && document.getRootNode(root));
    ASSERT_TRUE(QuillbayBLMessageProcessor::addObserveElement(root, L"t1", L"", L"ignored"));
    ASSERT_TRUE(QuillbayBLMessageProcessor::addObserveElement(root, L"t2", L"filter", L"x"));
    std::wstring text;
    ASSERT_TRUE(document.getXMLString(text));
    EXPECT_NE(text.find(L"<observe type=\"t1\"/>"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"<observe type=\"t2\" filter=\"x\"/>"), std::wstring::npos) << text;
}

}  // namespace
