#pragma once

// A panel started through the stand-in hub, with the container's, the
// preference service's and the sync engine's parts scripted, for the tests
// of sign-in, the user context and sign-out.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/FileSyncDataManager.h"
#include "host/HubServices.h"
#include "host/HubTest.h"
#include "host/SyncEngineJobs.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace signin_test {

inline constexpr const wchar_t* kPublicId = L"00000000-0000-0000-0000-000000000000";
inline constexpr const wchar_t* kFilesApp = L"com.orvane.wex.files";

inline const std::wstring kProfileXml =
    L"<profileData><AccountType>free</AccountType><Email>ann@example.com</Email>"
    L"<UserID>user-1</UserID></profileData>";

// Text as it stands inside an XML element.
inline std::wstring escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'<')
            out += L"&lt;";
        else if (c == L'>')
            out += L"&gt;";
        else if (c == L'&')
            out += L"&amp;";
        else
            out += c;
    }
    return out;
}

struct Cloud {
    std::wstring id;
    std::wstring name;
};

// The private-cloud feature entry with the entitlement answer listing the
// clouds; state "ENABLED" turns the feature on.
inline std::wstring privateCloudEntry(const std::vector<Cloud>& clouds,
                                      const std::wstring& state = L"ENABLED") {
    std::wstring json = L"[";
    for (const Cloud& c : clouds) {
        if (json.size() > 1) json += L",";
        json += L"{\"id\":\"" + c.id + L"\",\"name\":\"" + c.name + L"\",\"etag\":\"e-" + c.id +
                L"\",\"private\":true}";
    }
    json += L"]";
    const std::wstring response =
        L"<krt-response><payload>" + escaped(json) + L"</payload></krt-response>";
    return L"<feature-entry id=\"com.orvane.quib.wex.v1.tqePrivate\" state=\"" + state +
           L"\"><data>" + escaped(response) + L"</data></feature-entry>";
}

inline std::wstring featureEntry(const std::wstring& id, const std::wstring& state) {
    return L"<feature-entry id=\"" + id + L"\" state=\"" + state + L"\"/>";
}

inline std::wstring userContext(std::initializer_list<std::wstring> entries) {
    std::wstring xml = L"<feature-response>";
    for (const std::wstring& e : entries) xml += e;
    return xml + L"</feature-response>";
}

// An auth answer of the sync engine; it carries a token, as the real one
// may, which must never reach a log line.
inline std::wstring authAnswer(const std::wstring& status, const std::wstring& bucket = L"") {
    std::wstring xml = L"<message><status>" + status + L"</status>";
    if (!bucket.empty()) xml += L"<bucketid>" + bucket + L"</bucketid>";
    return xml + L"<accesstoken>tok-SECRET-123</accesstoken></message>";
}

class SignInTest : public hub::HubTest {
  protected:
    void SetUp() override {
        hub::HubTest::SetUp();
        preferences = std::make_shared<hub::PreferenceService>();
        hub_->replyWith(
            L"Applet", L"K4Prefs_CoreExt", L"*",
            [p = preferences](const hub::SentMessage& sent) { return p->answer(sent); });
        hub_->replyTo(L"Applet", L"K4Container_BL", L"GetUserProfileXml", kProfileXml);
        hub_->replyTo(L"Applet", L"K4Container_*", L"HideStatusBar", L"true");
        hub_->replyTo(L"Applet", L"K4Container_*", L"ChangeNotificationIcon", L"true");
        ASSERT_EQ(initializeModule(), 1);
    }

    QuillbayBLMessageProcessor& processor() { return *QuillbayBLMessageProcessor::GetInstance(); }

    static hub::MessageRecord fromEngine(const std::wstring& name, const std::wstring& payload) {
        return hub::engineMessage(name, payload);
    }
    hub::Delivered engine(const std::wstring& name, const std::wstring& payload = L"") {
        return hub_->deliver(fromEngine(name, payload));
    }
    hub::Delivered container(const std::wstring& name, const std::wstring& payload = L"") {
        return hub_->deliver(hub::incomingMessage(name, payload));
    }

    // The user's clouds: the public cloud and, when given, private ones.
    void receiveUserContext(const std::vector<Cloud>& privateClouds = {}) {
        if (privateClouds.empty()) {
            container(L"UserContextData", userContext({}));
        } else {
            container(L"UserContextData", userContext({privateCloudEntry(privateClouds)}));
        }
    }

    // "SignInComplete" first, then the grant: the order without a wait.
    void signIn(const std::wstring& bucket = L"bucket-1") {
        container(L"SignInComplete");
        engine(L"sync.out.response.auth.grant", authAnswer(L"success", bucket));
    }

    std::size_t workRuns() const {
        return hub_->logsContaining(L"Inside performTaskAfterSignInComplete").size();
    }

    std::wstring storedSyncStatus(const std::wstring& cloudId) {
        std::wstring status;
        if (!processor().dataManager->getSyncStatus(cloudId, status)) return L"<none>";
        return status;
    }

    std::shared_ptr<hub::PreferenceService> preferences;
};

}  // namespace signin_test
