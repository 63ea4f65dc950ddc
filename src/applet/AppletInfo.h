#pragma once

#include <string>

// Who a container client is and which container applet it talks to.
struct AppletInfo {
    std::wstring id;
    std::wstring version;
    std::wstring instanceId;
    std::wstring targetId;
    std::wstring alternativeTargetId;
    std::wstring targetVersion;
    std::wstring targetKind;  // "Applet" when empty
};
