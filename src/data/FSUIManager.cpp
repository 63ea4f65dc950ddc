#include "data/FSUIManager.h"

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/MessageRequest.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "platform/Files.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {
constexpr const wchar_t* kComponent = L"FSUIManager";
}

void FSUIManager::initialize(CmdCtrClient* commandCentreClient,
                             FileSyncDataManager* databaseManager) {
    cmdCtrClient = commandCentreClient;
    dataManager = databaseManager;
}

void FSUIManager::sendRequest(const std::wstring& type, const std::wstring& path,
                              const wchar_t* predefinedIcon, const wchar_t* logText) {
    PayloadDocument document(L"message");
    document.add(L"type", type);
    document.add(L"requestid", newRequestId());
    document.add(L"path", path);
    if (predefinedIcon != nullptr) document.add(L"predefinedicon", predefinedIcon);
    const std::wstring text = document.text();
    hostLog(kLogTrace, kComponent, L"", logText, text);
    if (cmdCtrClient != nullptr) cmdCtrClient->sendToBRDL(type, text);
}

bool FSUIManager::createFavorite(const std::wstring& path, const std::wstring& cloudId) {
    if (!platform::pathExists(path) || cloudId.empty()) return false;
    std::wstring favorite;
    if (dataManager != nullptr) dataManager->getFavorite(cloudId, favorite);
    if (favorite == L"no") {
        hostLog(kLogInfo, kComponent, L"", L"Favorite already exist for cloudID = %ls", cloudId);
        return false;
    }
    sendRequest(L"fsui.in.request.favorite.create", path, nullptr,
                L"xml to brindle for creating favorite is : %ls");
    if (dataManager != nullptr) dataManager->setFavorite(cloudId, L"no");
    return true;
}

bool FSUIManager::destroyFavorite(const std::wstring& path, const std::wstring& cloudId,
                                  bool updateFlag) {
    if (updateFlag && !cloudId.empty() && dataManager != nullptr)
        dataManager->setFavorite(cloudId, L"yes");
    sendRequest(L"fsui.in.request.favorite.destroy", path, nullptr,
                L"xml to brindle for destroying favorite is : %ls");
    return true;
}

bool FSUIManager::setFolderIconOnline(const std::wstring& path) {
    if (!platform::pathExists(path)) return false;
    sendRequest(L"fsui.in.request.customfoldericon.create", path, L"online",
                L"xml to brindle for setting custom folder Icon as Online is : %ls");
    return true;
}

bool FSUIManager::setFolderIconOffline(const std::wstring& path) {
    if (!platform::pathExists(path)) return false;
    sendRequest(L"fsui.in.request.customfoldericon.create", path, L"offline",
                L"xml to brindle for setting custom folder Icon as offline is : %ls");
    return true;
}
