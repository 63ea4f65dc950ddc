#pragma once

// The stand-in hub driving the shipped shared library, loaded with dlopen as
// the hub loads it, rather than the core linked into the test program.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/HubServices.h"
#include "host/HubTest.h"
#include "host/ModuleLoader.h"
#include "host/SyncEngineJobs.h"

namespace hub {

class ModuleLibraryFixture : public HubTest {
  protected:
    // A library that does not load fails the test and leaves module_ null,
    // so a test asserts on module_ before driving it.
    ModuleEntryPoints moduleEntryPoints() override {
        std::string error;
        module_ = LoadedModule::open(QUILLBAY_MODULE_PATH, &error);
        if (!module_) {
            ADD_FAILURE() << error;
            return {};
        }
        return module_->entryPoints();
    }
    // The hub finalizes and stops its threads before the library is unloaded
    // under them.
    void TearDown() override {
        HubTest::TearDown();
        module_.reset();
    }

    // The hub's services that a signed-in user's panel asks: the preference
    // store (kept in preferences_, so that it outlives the module as in a
    // real hub), the user's profile, a shown and unmasked panel, a device
    // online, the status bar and icon, and the engine's observer.
    void scriptSignedInServices() {
        preferences_ = std::make_shared<PreferenceService>();
        hub().replyWith(L"Applet", L"K4Prefs_CoreExt", L"*",
                        [p = preferences_](const SentMessage& s) { return p->answer(s); });
        hub().replyTo(L"Applet", L"K4Container_BL", L"GetUserProfileXml",
                      L"<profileData><AccountType>free</AccountType><Email>ann@example.com</Email>"
                      L"<UserID>user-1</UserID></profileData>");
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelMasked", L"false");
        hub().replyTo(L"Core", L"*", L"IsOnline", L"true");
        hub().replyTo(L"Applet", L"K4Container_*", L"HideStatusBar", L"true");
        hub().replyTo(L"Applet", L"K4Container_*", L"ChangeNotificationIcon", L"true");
        scriptObserverAnswer(hub());
    }

    std::unique_ptr<LoadedModule> module_;
    std::shared_ptr<PreferenceService> preferences_;
};

}  // namespace hub
