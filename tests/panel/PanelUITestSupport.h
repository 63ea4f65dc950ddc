#pragma once

// A signed-in panel with the public cloud and one private cloud, for the
// tests of the panel UI's start, its actions and the sync error dialogs. The
// folder-dialog texts carry their placeholders, so a test sees what was
// filled in.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MainRoadFixture.h"

namespace panelui_test {

using mainroad_test::kPrivateCloud;
using mainroad_test::kPublicCloud;

inline constexpr const wchar_t* kPrivateCloudName = L"Design Team";

class PanelUITest : public mainroad_test::MainRoadTest {
  protected:
    void SetUp() override {
        dictionary.set(L"$$$/Quillbay/SyncErr_FolderMissingHeader", L"@#<name>@# is missing");
        dictionary.set(L"$$$/Quillbay/SyncErr_FolderMissing", L"@#<name>@# was at @#<location>@#");
        dictionary.set(L"$$$/Quillbay/SyncErr_FolderCreationFailedHeader",
                       L"@#<name>@# cannot be created");
        dictionary.set(L"$$$/Quillbay/SyncErr_FolderCreationFailed",
                       L"@#<name>@# cannot go to @#<location>@#");
        dictionary.set(L"$$$/Quillbay/SyncErr_FolderRestoreFailedHeader",
                       L"@#<name>@# cannot be restored");
        dictionary.set(L"$$$/Quillbay/SyncErr_FolderRestoreFailed",
                       L"@#<name>@# stays away from @#<location>@#");
        dictionary.set(L"$$$/Quillbay/SyncErr_CleanUpFailedText",
                       L"@#<name>@# left at @#<location>@#");
        mainroad_test::MainRoadTest::SetUp();
        QuillbayBLMessageProcessor& p = processor();
        p.isTQEPEnabled = true;
        ASSERT_TRUE(p.tqePrivate.parseCloudFeatureData(
            L"<krt-response><payload>[{\"id\":\"" + std::wstring(kPrivateCloud) +
            L"\",\"name\":\"" + kPrivateCloudName +
            L"\",\"etag\":\"e\",\"private\":true}]</payload></krt-response>"));
        p.tqePrivate.refreshCloudState(true, true);
        p.tqePrivate.setActiveCloud(kPublicCloud, L"Tessaly");
        ASSERT_EQ(p.tqePrivate.cloudCount(), 2u);
        hub_->clearRecords();
    }

    // A message from the panel UI.
    hub::Delivered fromUI(const std::wstring& name, const std::wstring& payload) {
        hub::MessageRecord message = hub::incomingMessage(name, payload);
        message.senderId = L"Quillbay_UI";
        return hub_->deliver(message);
    }
    hub::Delivered startUI(
        const std::wstring& payload = L"<data><uiInstanceID>ui-1</uiInstanceID></data>") {
        return fromUI(L"Init", payload);
    }

    // The UI's answer to a sync error dialog, with the context it echoes.
    static std::wstring dialogReply(const std::wstring& reply, const std::wstring& cloudId,
                                    const std::wstring& errorType, const std::wstring& reason,
                                    const std::wstring& name, const std::wstring& location) {
        return L"<xmldata><type>" + reply + L"</type><context><cloudId>" + cloudId +
               L"</cloudId><reason>" + reason + L"</reason><errorType>" + errorType +
               L"</errorType><name>" + name + L"</name><location>" + location +
               L"</location></context></xmldata>";
    }

    std::vector<std::wstring> dialogs() const { return payloadsOf(L"ShowSyncErrorDialog"); }

    bool shown(SyncErrorDialogKind kind, const std::wstring& cloudId) {
        return processor().syncErrorDialogs.isShown(kind, cloudId);
    }
    std::optional<SyncErrorDialogRecord> record(SyncErrorDialogKind kind,
                                                const std::wstring& cloudId) {
        return processor().syncErrorDialogs.recorded(kind, cloudId);
    }
    std::wstring profileFolder() const { return StringUtils::fromUTF8String(home_->path()); }
};

}  // namespace panelui_test
