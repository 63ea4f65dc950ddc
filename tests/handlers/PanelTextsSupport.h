#pragma once

// What the handler tests of the panel's pages and texts share: texts that
// read as their keys, and a recorder of the pages handed to the browser.

#include <mutex>
#include <string>
#include <vector>

#include "host/StandInHub.h"
#include "panel/SyncStateModel.h"
#include "platform/Opener.h"
#include "support/TestSeams.h"
#include "utils/StringUtils.h"

namespace paneltexts {

inline const std::wstring kKeys = L"$$$/Quillbay/";

// Every text reads as its key (without a default), so expectations name keys.
inline void useKeysAsTexts(SyncStateModel& model) {
    for (std::size_t i = 0; i < kSyncTextCount; ++i) {
        std::wstring key = SyncStateModel::textKeys()[i].key;
        model.setText(static_cast<SyncText>(i), key.substr(0, key.find(L'=')));
    }
}

// Replaces the hub's scripted answers: whether the container hides the
// panel UI ("IsPanelHidden") and whether the device is online ("IsOnline").
inline void answerHiddenAndOnline(hub::StandInHub& hub, const wchar_t* panelHidden,
                                  const wchar_t* online) {
    hub.clearScript();
    hub.replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", panelHidden);
    hub.replyTo(L"Core", L"*", L"IsOnline", online);
}

// Records what would open in the browser for as long as it lives.
class BrowserRecorder {
  public:
    BrowserRecorder() {
        seams_.setOpenHook([this](const std::string& target) {
            std::lock_guard lock(mutex_);
            pages_.push_back(StringUtils::fromUTF8String(target));
            return true;
        });
    }
    BrowserRecorder(const BrowserRecorder&) = delete;
    BrowserRecorder& operator=(const BrowserRecorder&) = delete;

    std::vector<std::wstring> pages() {
        std::lock_guard lock(mutex_);
        return pages_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        pages_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<std::wstring> pages_;
    test_support::TestSeams seams_;
};

}  // namespace paneltexts
