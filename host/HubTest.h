#pragma once

// GoogleTest fixture for tests that drive the module through the stand-in
// hub. Header only: the hub library itself does not depend on GoogleTest.
//
// Each test gets a temporary home (HOME and XDG_* point into it), a manual
// clock installed as the module's clock, a fresh panel processor and an
// active hub. initializeModule() runs initialize through the hub.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "applet/Logging.h"
#include "host/StandInHub.h"
#include "host/TestEnvironment.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ManualClock.h"
#include "tests/support/TestSeams.h"
#include "utils/StringUtils.h"

namespace hub {

// Readable values in failure messages (secrets masked).
inline void PrintTo(const SentMessage& sent, std::ostream* os) {
    Transcript t;
    *os << t.describe(sent);
}
inline void PrintTo(const LogLine& line, std::ostream* os) {
    Transcript t;
    *os << t.describe(line);
}
inline void PrintTo(const MessageRecord& message, std::ostream* os) {
    Transcript t;
    *os << t.describe(message);
}

class HubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::make_unique<TemporaryHome>();
        clock_ = std::make_unique<platform::ManualClock>(autoAdvanceClock());
        seams_.setClock(clock_.get());
        seams_.useFreshProcessor();
        hub_ = std::make_unique<StandInHub>(moduleEntryPoints());
    }

    void TearDown() override {
        if (hub_) {
            hub_->waitIdle();
            if (failOnHubProblems_) {
                for (const std::string& p : hub_->problems()) ADD_FAILURE() << "hub saw: " << p;
            }
        }
        hub_.reset();
        processorRegistry().destroyAll();
        // The clock back to real time, a fresh processor and no log sinks:
        // the next test starts, as the module does, with no logger until
        // initialize.
        seams_.reset();
        clock_.reset();
        home_.reset();
    }

    // Which module the hub drives; the core linked into the test by default.
    virtual ModuleEntryPoints moduleEntryPoints() { return inProcessModule(); }
    // false: sleeps and waits block until the test advances the clock.
    virtual bool autoAdvanceClock() const { return true; }

    // The init XML the hub passes, with appletDIR in the temporary home.
    std::wstring initXml(const std::wstring& instanceId = L"Quillbay_BL_1") const {
        return StandInHub::defaultInitXml(StringUtils::fromUTF8String(home_->appletDir()),
                                          instanceId);
    }
    int initializeModule() { return hub_->initialize(initXml()); }
    int initializeModule(const std::wstring& xml) { return hub_->initialize(xml); }

    StandInHub& hub() { return *hub_; }
    platform::ManualClock& clock() { return *clock_; }
    TemporaryHome& home() { return *home_; }

    // Shortcuts to the hub's records.
    std::optional<SentMessage> findSent(const std::wstring& name) const {
        return hub_->findSent(name);
    }
    std::optional<LogLine> findLog(const std::wstring& text) const { return hub_->findLog(text); }
    bool hasLog(const std::wstring& text) const { return hub_->hasLog(text); }

    // Boundary misuses the hub saw fail the test, unless a test provokes them.
    bool failOnHubProblems_ = true;
    std::unique_ptr<TemporaryHome> home_;
    std::unique_ptr<platform::ManualClock> clock_;
    // Between the clock and the hub: it goes after the hub, before the clock.
    test_support::TestSeams seams_;
    std::unique_ptr<StandInHub> hub_;
};

}  // namespace hub
