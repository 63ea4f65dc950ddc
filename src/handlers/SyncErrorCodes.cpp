// What the sync engine's item errors mean to the user: the texts for an
// error's type and code, and the list of a cloud's errors shown by the UI.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "applet/AlertWithListData.h"
#include "applet/AppletIds.h"
#include "handlers/HandlerSupport.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/URLUtils.h"
#include "utils/XMLParser.h"

namespace {

// One rule of the error texts. A rule matches an error whose code is one of
// codes or whose type is one of types; a rule that names neither matches
// every error. A text left out stays as the caller had it; without a link of
// its own the link follows the item's locality.
struct ErrorTextRule {
    std::vector<std::wstring> codes;
    std::vector<std::wstring> types;
    SyncText heading;
    std::optional<SyncText> description;
    std::optional<SyncText> link;
};

// Tried in order; the first rule that matches wins. The codes are compared
// exactly, trailing blanks included.
const std::vector<ErrorTextRule>& errorTextRules() {
    using T = SyncText;
    static const std::vector<ErrorTextRule> rules = {
        {{L"file_locked"}, {}, T::FileErr_SibErrCode_FileLocked, {}, {}},
        {{L"bad_file_name"}, {}, T::FileErr_SibErrCode_BadFileName, {}, {}},
        {{L"bad_folder_name"}, {}, T::FileErr_SibErrCode_BadFolderName, {}, {}},
        {{L"infected_asset"}, {}, T::FileErr_SibErrCode_InfectedAsset, {}, {}},
        {{L"asset_too_large"}, {}, T::FileErr_SibErrCode_AssetTooLarge, {}, {}},
        {{L"too_many_files"}, {}, T::FileErr_SibErrCode_TooManyFiles, {}, {}},
        {{L"too_many_files_in_folder"}, {}, T::FileErr_SibErrCode_TooManyFilesInFolder, {}, {}},
        {{L"mount_is_over_quota"}, {}, T::FileErr_SibErrCode_MountIsOverQuota, {}, {}},
        {{L"time_too_skewed "}, {}, T::FileErr_SibErrCode_TimeTooSkewed, {}, {}},
        {{L"bad_file_path"}, {}, T::FileErr_SibErrCode_BadFilePath, {}, {}},
        {{L"rename_local_folder"}, {}, T::FileErr_SibErrCode_RenameLocalFolder, {}, {}},
        {{L"folder_not_writable"}, {}, T::FileErr_SibErrCode_FolderNotWritable, {}, {}},
        {{L"name_in_use"}, {}, T::FileErr_SibErrCode_NameInuse, {}, {}},
        {{L"encryption_key_not_accessible"},
         {},
         T::FileErr_SibErrCode_EncryptionKeyNotAccessible,
         {},
         {}},
        {{L"read_only_share"}, {}, T::FileErr_SibErrCode_ReadOnlyShareNotWritable, {}, {}},
        {{L"out_of_local_disk_space"},
         {L"memory_full"},
         T::Err_HardDriveFull,
         T::Err_HardDriveFull_Resolution,
         {}},
        {{},
         {L"disk_full"},
         T::Err_OutOfStorage,
         T::Err_OutOfStorage_Resolution,
         T::Err_OutOfStorage_Link},
        {{L"move_failed", L"user_blacklisted", L"client_id_not_whitelisted", L"invalid_tree_node",
          L"need_re_analyse", L"archiving_failed", L"file_not_found", L"journal_too_large",
          L"invalid_asset"},
         {},
         T::FileErr_Generic,
         {},
         {}},
        {{},
         {L"temp_server_err", L"server_err", L"bad_server_err", L"bad_server_ver"},
         T::FileErr_ServerError,
         {},
         {}},
        {{}, {L"access_denied"}, T::FileErr_AccessDenied, T::FileErr_AccessDenied_Resolution, {}},
        {{}, {L"local_err"}, T::FileErr_Generic, {}, {}},
        {{}, {}, T::FileErr_Generic, {}, T::FileErr_Link_ViewInFolder},
    };
    return rules;
}

bool isOneOf(const std::wstring& value, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
        if (value == name) return true;
    }
    return false;
}

bool matches(const ErrorTextRule& rule, const std::wstring& type, const std::wstring& code) {
    if (rule.codes.empty() && rule.types.empty()) return true;
    return isOneOf(code, rule.codes) || isOneOf(type, rule.types);
}

// A name as the user's file system shows it: the sync engine writes a "/"
// inside a name as ":".
std::wstring displayedName(std::wstring name) {
    StringUtils::replaceAll(name, L":", L"/");
    return name;
}

// The folder that holds the item: the path up to its last separator, or the
// whole path when that separator is its first character or it has none.
std::wstring folderNameOf(const std::wstring& path) {
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    const std::wstring folder =
        (separator == std::wstring::npos || separator == 0) ? path : path.substr(0, separator);
    return FileUtils::fileNameOf(folder);
}

}  // namespace

void QuillbayBLMessageProcessor::GetSyncErrorText(std::wstring type, std::wstring code,
                                                  bool isFileLocal, std::wstring& title,
                                                  std::wstring& description,
                                                  std::wstring& linkText) {
    const SyncText localityLink =
        isFileLocal ? SyncText::FileErr_Link_ViewInFolder : SyncText::FileErr_Link_ViewInTQ;
    if (code.empty()) {
        linkText = syncState.text(localityLink);
        return;
    }
    for (const ErrorTextRule& rule : errorTextRules()) {
        if (!matches(rule, type, code)) continue;
        title = syncState.text(rule.heading);
        if (rule.description) description = syncState.text(*rule.description);
        linkText = syncState.text(rule.link.value_or(localityLink));
        return;
    }
}

void QuillbayBLMessageProcessor::ShowSyncErrorDetails(const std::wstring& cloudId) {
    std::list<std::wstring> errors;
    {
        PanelStateGuard guard(this);
        errors = itemErrorsByCloud[cloudId];
    }
    if (errors.empty()) {
        showHelpForCloudWithoutItemErrors(cloudId);
        return;
    }

    AlertWithListData alert;
    alert.heading = syncState.text(SyncText::ErrorListHeading);
    alert.subHeading = syncState.text(SyncText::ErrorListSubHeading);
    alert.iconType = AlertWithListData::kIconFilesError;
    for (const std::wstring& error : errors) {
        std::map<std::wstring, std::wstring> attributes;
        XMLParser document;
        XmlElement root;
        if (document.initWithXMLString(error) && document.getRootNode(root)) {
            attributes = document.getAttrsMapOfNode(root);
        }
        AlertListMessage line;
        const std::wstring path = handlers::attributeOf(attributes, L"path");
        if (!path.empty()) {
            GetSyncErrorText(handlers::attributeOf(attributes, L"type"),
                             handlers::attributeOf(attributes, L"code"),
                             handlers::attributeOf(attributes, L"isfilelocal") == L"true",
                             line.heading, line.subHeading, line.linkText);
            if (line.heading.find(L"@#<fileName>@#") != std::wstring::npos) {
                StringUtils::replaceAll(line.heading, L"@#<fileName>@#",
                                        displayedName(FileUtils::fileNameOf(path)));
            }
            if (line.heading.find(L"@#<folderName>@#") != std::wstring::npos) {
                StringUtils::replaceAll(line.heading, L"@#<folderName>@#",
                                        displayedName(folderNameOf(path)));
            }
        } else {
            line.heading = handlers::attributeOf(attributes, L"title");
            line.subHeading = handlers::attributeOf(attributes, L"description");
            line.linkText = handlers::attributeOf(attributes, L"linkText");
        }
        line.context = error;
        line.onActionMessage = L"ErrorItemClicked";
        line.iconType = AlertListMessage::kIconNone;
        alert.messages.push_back(std::move(line));
    }
    alert.linkText = syncState.text(SyncText::GetHelpText);
    alert.context = L"Context";
    alert.okText = syncState.text(SyncText::ErrorListButtonText);
    alert.onActionMessage = L"GetHelpClicked";
    std::wstring reply;
    sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, L"FILE_SYNCING_ERROR_DETAILS",
                      alert.toXML());
}

void QuillbayBLMessageProcessor::showHelpForCloudWithoutItemErrors(const std::wstring& cloudId) {
    std::wstring online;
    sendToCore(online, L"IsOnline", L"<valid/>");
    if (online != L"true") {
        showOfflineIcon();
        showOfflineAlert(L"NoInternetScrimClick");
        return;
    }
    bool offline = false;
    {
        PanelStateGuard guard(this);
        offline = syncState.record(cloudId).brindleState == BrindleStateOffline;
    }
    SyncText page = SyncText::LearnMoreWebPage;
    if (offline) {
        page = isNoNetworkAlertShown ? SyncText::LearnMoreOfflineWebPage
                                     : SyncText::LearnMoreOutageWebPage;
    }
    openURLInDefaultBrowser(syncState.text(page));
}
