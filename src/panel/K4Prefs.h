#pragma once

#include <string>

class ProcessMessageManager;

// The application ids and keys of the panel's hub preferences.
namespace PrefKeys {
inline constexpr const wchar_t* kFilesAppId = L"com.orvane.wex.files";
inline constexpr const wchar_t* kNotificationsAppId = L"com.orvane.wex.notifications";
inline constexpr const wchar_t* kShowTrayNotifications = L"files.general.showTrayNotifications";
}  // namespace PrefKeys

// The hub's preference service (applet K4Prefs_CoreExt): every read and write
// of a hub preference goes through here. Requests are sent synchronously by
// the panel processor.
class K4Prefs {
  public:
    // Sends "GetValue" or "SetValue" with the request document and gives the
    // reply text (empty when the service answers nothing).
    static std::wstring& sendRequest(std::wstring& reply, const std::wstring& command,
                                     const std::wstring& requestXml);
    // The reply text: the value, or what the service gives when it has none;
    // the default when the service answers nothing. Empty when the request
    // document could not be built.
    static std::wstring getValue(const std::wstring& appId, const std::wstring& key,
                                 const std::wstring& defaultValue, bool global);
    // True when the request was sent; the reply is not examined. False when
    // the request could not be built or there is no hub to send it to.
    static bool setValue(const std::wstring& appId, const std::wstring& key,
                         const std::wstring& value);
};
