#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/HubTest.h"
#include "host/LocalizationDictionary.h"
#include "host/StandInHub.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace panel_test {

// Which handler map a message name belongs in.
enum class HandlerMap { kPayload, kRequest };

struct MessageTableEntry {
    const wchar_t* name;
    HandlerMap map;
};

// Every message name the panel answers, in registration order, with its map.
extern const std::vector<MessageTableEntry> kPanelMessageTable;

// The names in the two handler maps now, each with its map; a name in both
// is listed under the payload map, since dispatch serves it from there.
std::map<std::wstring, HandlerMap> registeredMessages();

// The keys of a "LocalizeData" request, in document order.
std::vector<std::wstring> requestedKeys(const std::wstring& request);

// The stand-in hub's dictionary of panel texts.
std::wstring dictionaryPath();

// A fresh processor and a stand-in hub whose localisation service answers
// from the test dictionary.
class PanelTest : public hub::HubTest {
  protected:
    void SetUp() override;

    QuillbayBLMessageProcessor& processor() { return *QuillbayBLMessageProcessor::GetInstance(); }
    int initialize() { return initializeModule(); }
    std::wstring appletDir() const;
    std::vector<hub::SentMessage> localizeRequests() const {
        return hub_->sentNamed(L"LocalizeData");
    }
    // Starts again with a fresh processor, hub and home.
    void restart() {
        TearDown();
        SetUp();
    }

    hub::LocalizationDictionary dictionary;
    hub::StandInHub::ScriptId localizationScript = 0;
    // When set, the answer to the batch request (any request of several keys).
    std::optional<std::wstring> batchReply;
};

}  // namespace panel_test
