#pragma once

#include <string>

class CmdCtrClient;
class FileSyncDataManager;

// Favourites and folder icons of the sync folders, asked of the sync engine's
// file-browser integration. Each request is sent at once and not waited for;
// the cloud's favourite flag in the panel database says whether a favourite
// still has to be made.
class FSUIManager {
  public:
    // Both are owned by the panel processor and set by its initialisation.
    void initialize(CmdCtrClient* commandCentreClient, FileSyncDataManager* databaseManager);

    // False when nothing exists at the path, the cloud id is empty or the
    // favourite was already asked for ("no").
    bool createFavorite(const std::wstring& path, const std::wstring& cloudId);
    // Always true; with updateFlag the favourite is to be made again later.
    bool destroyFavorite(const std::wstring& path, const std::wstring& cloudId, bool updateFlag);
    // False when nothing exists at the path.
    bool setFolderIconOnline(const std::wstring& path);
    bool setFolderIconOffline(const std::wstring& path);

  private:
    void sendRequest(const std::wstring& type, const std::wstring& path,
                     const wchar_t* predefinedIcon, const wchar_t* logText);

    CmdCtrClient* cmdCtrClient = nullptr;
    FileSyncDataManager* dataManager = nullptr;
};
