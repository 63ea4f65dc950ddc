#pragma once

// The panel's localised UI texts: member name, key as sent, flags. The order
// is the order in which they are fetched at start-up.

#include <cstddef>

#include "panel/LocalizedTextTable.h"

// clang-format off
#define QUILLBAY_SYNC_STATE_TEXTS(X) \
    X(Title, L"$$$/Quillbay/Title=Files", kTextInBatch) \
    X(PublicCloudName, L"$$$/Quillbay/PublicCloudName=Tessaly", kTextInBatch) \
    X(OpenTQFolderButtonTextWin, L"$$$/Quillbay/OpenTQFolderButtonTextWin", kTextInBatch) \
    X(OpenTQWebsiteButtonText, L"$$$/Quillbay/OpenTQWebsiteButtonText", kTextInBatch) \
    X(StartSyncingButtonText, L"$$$/Quillbay/StartSyncingButtonText", kTextInBatch) \
    X(NotSyncedText1, L"$$$/Quillbay/NotSyncedText1", kTextInBatch) \
    X(NotSyncedText2, L"$$$/Quillbay/NotSyncedText2", kTextInBatch) \
    X(NotSyncedText3VR, L"$$$/Quillbay/NotSyncedText3VR", kTextInBatch) \
    X(NotSyncedMsgWin, L"$$$/Quillbay/NotSyncedMsgWin", kTextLineBreaks) \
    X(Mask_DisabledByAdministrator, L"$$$/Quillbay/Mask_DisabledByAdministrator", kTextInBatch) \
    X(Mask_NoStorageAvailable, L"$$$/QuillbAy/Mask_NoStorageAvailable", kTextInBatch) \
    X(CloudDropdownTitle, L"$$$/Quillbay/CloudDropdownTitle", kTextInBatch) \
    X(ChooseCloudOption, L"$$$/Quillbay/ChooseCloudOption", kTextInBatch) \
    X(ChooseCloudDialogHeader, L"$$$/Quillbay/ChooseCloudDialogHeader", kTextInBatch) \
    X(ChangeCloudDialogHeader, L"$$$/Quillbay/ChangeCloudDialogHeader", kTextInBatch) \
    X(ChooseCloudDialogHeaderText, L"$$$/Quillbay/ChooseCloudDialogHeaderText", kTextInBatch) \
    X(ChooseCloudDialogContinueText, L"$$$/Quillbay/ChooseCloudDialogContinueText", kTextInBatch) \
    X(ChooseCloudDialogFooter, L"$$$/Quillbay/ChooseCloudDialogFooter", kTextInBatch) \
    X(CloudErrorTitle, L"$$$/Quillbay/CloudErrorTitle", kTextInBatch) \
    X(CloudErrorDesc, L"$$$/Quillbay/CloudErrorDesc", kTextInBatch) \
    X(ErrorCustomerSupport, L"$$$/Quillbay/ErrorCustomerSupport", kTextInBatch) \
    X(ReleaseNotesLinkStr, L"$$$/Quillbay/ReleaseNotesLinkStr", kTextSingle) \
    X(SyncVersionText, L"$$$/Quillbay/SyncVersionText=Sync Version", kTextSingle) \
    X(CloudErrorReload, L"$$$/Quillbay/CloudErrorReload", kTextInBatch) \
    X(LoadTimeDelayHeading, L"$$$/Quillbay/LoadTimeDelayHeading", kTextSingle) \
    X(LoadTimeDelayContent, L"$$$/Quillbay/LoadTimeDelayContent", kTextSingle) \
    X(GlobalErrorHeader, L"$$$/Quillbay/GlobalErrorHeader", kTextSingle) \
    X(GlobalErrorDesc, L"$$$/Quillbay/GlobalErrorDesc", kTextSingle) \
    X(GlobalErrorRetry, L"$$$/Quillbay/GlobalErrorRetry", kTextSingle) \
    X(CloudErrorBar, L"$$$/Quillbay/CloudErrorBar", kTextInBatch) \
    X(CloudSwitchTitle, L"$$$/Quillbay/CloudSwitchTitle", kTextInBatch) \
    X(CloudSwitchSuccess, L"$$$/Quillbay/CloudSwitchSuccess", kTextInBatch) \
    X(CloudSwitchFailure, L"$$$/Quillbay/CloudSwitchFailure", kTextInBatch) \
    X(SyncOffMsgWin, L"$$$/Quillbay/SyncOffMsgWin", kTextLineBreaks) \
    X(SyncOffHeader, L"$$$/Quillbay/SyncOffHeader", kTextInBatch) \
    X(ResumeSyncBtnLabel, L"$$$/Quillbay/ResumeSyncBtnLabel", kTextInBatch) \
    X(PercentageText, L"$$$/Quillbay/PercentageText", kTextInBatch) \
    X(UsedText, L"$$$/Quillbay/UsedText", kTextInBatch) \
    X(QuotaText, L"$$$/Quillbay/QuotaText", kTextInBatch) \
    X(MigratingInfoText1, L"$$$/Quillbay/MigratingInfoText1", kTextInBatch) \
    X(MigratingInfoText2, L"$$$/Quillbay/MigratingInfoText2", kTextInBatch) \
    X(SyncedStatusText, L"$$$/Quillbay/SyncedStatusText", kTextInBatch) \
    X(SyncingStatusText, L"$$$/Quillbay/SyncingStatusText", kTextInBatch) \
    X(PausedStatusText, L"$$$/Quillbay/PausedStatusText", kTextInBatch) \
    X(MigratingStatusText, L"$$$/Quillbay/MigratingStatusText", kTextInBatch) \
    X(SyncErrorStatusText, L"$$$/Quillbay/SyncErrorStatusText", kTextInBatch) \
    X(OutOfStorageStatusText, L"$$$/Quillbay/OutOfStorageStatusText", kTextInBatch) \
    X(ViewArchiveLinkText, L"$$$/Quillbay/ViewArchiveLinkText", kTextInBatch) \
    X(LearnMoreLinkText, L"$$$/Quillbay/LearnMoreLinkText", kTextInBatch) \
    X(ResumeSyncLinkText, L"$$$/Quillbay/ResumeSyncLinkText", kTextInBatch) \
    X(ResumingText, L"$$$/Quillbay/ResumingText", kTextSingle) \
    X(PrivateCloudStorageUsedText, L"$$$/Quillbay/PrivateCloudStorageUsedText", kTextInBatch) \
    X(PrivateCloudSharedText, L"$$$/Quillbay/PrivateCloudSharedText", kTextInBatch) \
    X(PublicCloudSharedText, L"$$$/Quillbay/PublicCloudSharedText", kTextInBatch) \
    X(StatusBarSyncingText, L"$$$/Quillbay/StatusBarSyncingText", kTextInBatch) \
    X(StatusBarSyncingTimeLeftText, L"$$$/Quillbay/StatusBarSyncingTimeLeftText", kTextInBatch) \
    X(BytesText, L"$$$/Quillbay/BytesText", kTextInBatch) \
    X(KBText, L"$$$/Quillbay/KBText", kTextInBatch) \
    X(MBText, L"$$$/Quillbay/MBText", kTextInBatch) \
    X(GBText, L"$$$/Quillbay/GBText", kTextInBatch) \
    X(TBText, L"$$$/Quillbay/TBText", kTextInBatch) \
    X(SecondText, L"$$$/Quillbay/SecondText", kTextInBatch) \
    X(MinuteText, L"$$$/Quillbay/MinuteText", kTextInBatch) \
    X(HourText, L"$$$/Quillbay/HourText", kTextInBatch) \
    X(DecimalSeperator, L"$$$/Quillbay/DecimalSeperator=.", kTextInBatch) \
    X(StatusBarSyncPaused, L"$$$/Quillbay/StatusBarSyncPaused", kTextInBatch) \
    X(MenuSyncOff, L"$$$/Quillbay/MenuSyncOff", kTextInBatch) \
    X(MenuOpenTQFolder, L"$$$/Quillbay/MenuOpenTQFolder", kTextInBatch) \
    X(MenuOpenTQWebsite, L"$$$/Quillbay/MenuOpenTQWebsite", kTextInBatch) \
    X(MenuPauseSync, L"$$$/Quillbay/MenuPauseSync", kTextInBatch) \
    X(MenuResumeSync, L"$$$/Quillbay/MenuResumeSync", kTextInBatch) \
    X(MenuRecentlyChangedFiles, L"$$$/Quillbay/MenuRecentlyChangedFiles", kTextInBatch) \
    X(MenuQuotaInfo, L"$$$/Quillbay/MenuQuotaInfo", kTextInBatch) \
    X(CheckingForUpdate, L"$$$/Quillbay/CheckingForUpdate", kTextSingle) \
    X(UpdateTQComponentsProgressHeader, L"$$$/Quillbay/UpdateTQComponentsProgressHeader", kTextSingle) \
    X(UpdateTQComponentsProgressDesc, L"$$$/Quillbay/UpdateTQComponentsProgressDesc", kTextSingle) \
    X(UpdateTQComponentsErrorHeader, L"$$$/Quillbay/UpdateTQComponentsErrorHeader", kTextSingle) \
    X(UpdateTQComponentsHeader, L"$$$/Quillbay/UpdateTQComponentsHeader", kTextSingle) \
    X(LearnMore, L"$$$/Quillbay/LearnMore", kTextSingle) \
    X(ErrorCode, L"$$$/Quillbay/ErrorCode", kTextSingle) \
    X(LearnMoreLink, L"$$$/Quillbay/LearnMoreLink", kTextSingle) \
    X(UpdateNow, L"$$$/Quillbay/UpdateNow", kTextSingle) \
    X(RetryUpdate, L"$$$/Quillbay/RetryUpdate", kTextSingle) \
    X(ProgressPercentage, L"$$$/Quillbay/ProgressPercentage", kTextSingle) \
    X(LearnMoreWebPage, L"$$$/Quillbay/LearnMoreWebPage", kTextInBatch) \
    X(LearnMoreOfflineWebPage, L"$$$/Quillbay/LearnMoreOfflineWebPage", kTextInBatch) \
    X(LearnMoreOutageWebPage, L"$$$/Quillbay/LearnMoreOutageWebPage", kTextInBatch) \
    X(ErrorListHeading, L"$$$/Quillbay/ErrorListHeading", kTextInBatch) \
    X(ErrorListSubHeading, L"$$$/Quillbay/ErrorListSubHeading", kTextInBatch) \
    X(ErrorListButtonText, L"$$$/Quillbay/ErrorListButtonText", kTextInBatch) \
    X(GetHelpText, L"$$$/Quillbay/GetHelpText", kTextSingle) \
    X(CustomerSupportLinkStr, L"$$$/Quillbay/CustomerSupportLinkStr", kTextSingle) \
    X(Err_OutOfStorage_Notification, L"$$$/Quillbay/Err_OutOfStorage_Notification", kTextInBatch) \
    X(Err_OutOfStorage, L"$$$/Quillbay/Err_OutOfStorage", kTextInBatch) \
    X(Err_OutOfStorage_Resolution, L"$$$/Quillbay/Err_OutOfStorage_Resolution", kTextInBatch) \
    X(Err_OutOfStorage_Link, L"$$$/Quillbay/Err_OutOfStorage_Link", kTextInBatch) \
    X(Err_HardDriveFull_Notification, L"$$$/Quillbay/Err_HardDriveFull_Notification", kTextInBatch) \
    X(Err_HardDriveFull, L"$$$/Quillbay/Err_HardDriveFull", kTextInBatch) \
    X(Err_HardDriveFull_Resolution, L"$$$/Quillbay/Err_HardDriveFull_Resolution", kTextInBatch) \
    X(Err_GlobalErrorScreen_Notification, L"$$$/Quillbay/Err_GlobalErrorScreen_Notification", kTextInBatch) \
    X(FileErr_Generic, L"$$$/Quillbay/FileErr_Generic", kTextInBatch) \
    X(FileErr_ServerError, L"$$$/Quillbay/FileErr_ServerError", kTextInBatch) \
    X(FileErr_AccessDenied, L"$$$/Quillbay/FileErr_AccessDenied", kTextInBatch) \
    X(FileErr_AccessDenied_Resolution, L"$$$/Quillbay/FileErr_AccessDenied_Resolution", kTextInBatch) \
    X(FileErr_InvalidFileName, L"$$$/Quillbay/FileErr_InvalidFileName", kTextInBatch) \
    X(FileErr_Link_ViewInTQ, L"$$$/Quillbay/FileErr_Link_ViewInTQ", kTextInBatch) \
    X(FileErr_Link_ViewInFolder, L"$$$/Quillbay/FileErr_Link_ViewInFolder", kTextInBatch) \
    X(FileErr_SibErrCode_FileLocked, L"$$$/Quillbay/FileErr_SibErrCode_FileLocked", kTextInBatch) \
    X(FileErr_SibErrCode_BadFileName, L"$$$/Quillbay/FileErr_SibErrCode_BadFileName", kTextInBatch) \
    X(FileErr_SibErrCode_BadFolderName, L"$$$/Quillbay/FileErr_SibErrCode_BadFolderName", kTextSingle) \
    X(FileErr_SibErrCode_InfectedAsset, L"$$$/Quillbay/FileErr_SibErrCode_InfectedAsset", kTextInBatch) \
    X(FileErr_SibErrCode_AssetTooLarge, L"$$$/Quillbay/FileErr_SibErrCode_AssetTooLarge", kTextInBatch) \
    X(FileErr_SibErrCode_TooManyFiles, L"$$$/Quillbay/FileErr_SibErrCode_TooManyFiles", kTextInBatch) \
    X(FileErr_SibErrCode_TooManyFilesInFolder, L"$$$/Quillbay/FileErr_SibErrCode_TooManyFilesInFolder", kTextInBatch) \
    X(FileErr_SibErrCode_MountIsOverQuota, L"$$$/Quillbay/FileErr_SibErrCode_MountIsOverQuota", kTextInBatch) \
    X(FileErr_SibErrCode_TimeTooSkewed, L"$$$/Quillbay/FileErr_SibErrCode_TimeTooSkewed", kTextInBatch) \
    X(FileErr_SibErrCode_RenameLocalFolder, L"$$$/Quillbay/FileErr_SibErrCode_RenameLocalFolder", kTextInBatch) \
    X(FileErr_SibErrCode_BadFilePath, L"$$$/Quillbay/FileErr_SibErrCode_BadFilePath", kTextInBatch) \
    X(FileErr_SibErrCode_FolderNotWritable, L"$$$/Quillbay/FileErr_SibErrCode_FolderNotWritable", kTextInBatch) \
    X(FileErr_SibErrCode_NameInuse, L"$$$/Quillbay/FileErr_SibErrCode_NameInuse", kTextSingle) \
    X(FileErr_SibErrCode_EncryptionKeyNotAccessible, L"$$$/Quillbay/FileErr_SibErrCode_EncryptionKeyNotAccessible", kTextSingle) \
    X(FileErr_SibErrCode_ReadOnlyShareNotWritable, L"$$$/Quillbay/FileErr_SibErrCode_ReadOnlyShareNotWritable", kTextSingle) \
    X(SyncErr_FolderMissingHeader, L"$$$/Quillbay/SyncErr_FolderMissingHeader", kTextSingle) \
    X(SyncErr_FolderMissing, L"$$$/Quillbay/SyncErr_FolderMissing", kTextSingle) \
    X(SyncErr_FolderMissingOptions, L"$$$/Quillbay/SyncErr_FolderMissingOptions", kTextSingle | kTextLineBreaks) \
    X(SyncErr_FolderRestoreFailedHeader, L"$$$/Quillbay/SyncErr_FolderRestoreFailedHeader", kTextSingle) \
    X(SyncErr_FolderRestoreFailed, L"$$$/Quillbay/SyncErr_FolderRestoreFailed", kTextSingle) \
    X(SyncErr_FolderRestoreFailedOptions, L"$$$/Quillbay/SyncErr_FolderRestoreFailedOptions", kTextSingle | kTextLineBreaks) \
    X(SyncErr_FolderCreationFailedHeader, L"$$$/Quillbay/SyncErr_FolderCreationFailedHeader", kTextSingle) \
    X(SyncErr_FolderCreationFailed, L"$$$/Quillbay/SyncErr_FolderCreationFailed", kTextSingle) \
    X(SyncErr_FolderCreationFailedOptions, L"$$$/Quillbay/SyncErr_FolderCreationFailedOptions", kTextSingle | kTextLineBreaks) \
    X(Retry, L"$$$/Quillbay/Retry", kTextSingle) \
    X(Restore, L"$$$/Quillbay/Restore", kTextSingle) \
    X(TurnOff, L"$$$/Quillbay/TurnOff", kTextSingle) \
    X(SyncErr_CleanUpFailedHeader, L"$$$/Quillbay/SyncErr_CleanUpFailedHeader", kTextSingle) \
    X(SyncErr_CleanUpFailedText, L"$$$/Quillbay/SyncErr_CleanUpFailedText", kTextSingle) \
    X(SyncErr_Ok, L"$$$/Quillbay/SyncErr_Ok", kTextSingle) \
    X(FileOrFolderAdded_One, L"$$$/Quillbay/FileOrFolderAdded_One", kTextSingle) \
    X(FileOrFolderRemoved_One, L"$$$/Quillbay/FileOrFolderRemoved_One", kTextSingle) \
    X(FileOrFolderUpdated_One, L"$$$/Quillbay/FileOrFolderUpdated_One", kTextSingle) \
    X(MultipleFilesAdded, L"$$$/Quillbay/MultipleFilesAdded", kTextSingle) \
    X(MultipleFoldersAdded, L"$$$/Quillbay/MultipleFoldersAdded", kTextSingle) \
    X(MultipleFilesRemoved, L"$$$/Quillbay/MultipleFilesRemoved", kTextSingle) \
    X(MultipleFoldersRemoved, L"$$$/Quillbay/MultipleFoldersRemoved", kTextSingle) \
    X(MultipleFilesUpdated, L"$$$/Quillbay/MultipleFilesUpdated", kTextSingle) \
    X(MultipleFoldersUpdated, L"$$$/Quillbay/MultipleFoldersUpdated", kTextSingle) \
    X(MultipleItemsAdded, L"$$$/Quillbay/MultipleItemsAdded", kTextSingle) \
    X(MultipleItemsRemoved, L"$$$/Quillbay/MultipleItemsRemoved", kTextSingle) \
    X(MultipleItemsUpdated, L"$$$/Quillbay/MultipleItemsUpdated", kTextSingle) \
    X(ErrorString_One, L"$$$/Quillbay/ErrorString_One", kTextSingle) \
    X(ErrorString_Many, L"$$$/Quillbay/ErrorString_Many", kTextSingle) \
    X(UpgradeStorageLinkText, L"$$$/Quillbay/UpgradeStorageLinkText", kTextInBatch) \
    X(ManageStorageLink, L"$$$/Quillbay/ManageStorageLink", kTextInBatch) \
    X(UpgradeStorageLink, L"$$$/Quillbay/UpgradeStorageLink", kTextInBatch) \
    X(Err_AboutToReachStorageLimit_Notification, L"$$$/Quillbay/Err_AboutToReachStorageLimit_Notification", kTextSingle)
// clang-format on

enum class SyncText : std::size_t {
#define QUILLBAY_TEXT_ID(name, key, flags) name,
    QUILLBAY_SYNC_STATE_TEXTS(QUILLBAY_TEXT_ID)
#undef QUILLBAY_TEXT_ID
};

inline constexpr std::size_t kSyncTextCount = 0
#define QUILLBAY_TEXT_COUNT(name, key, flags) +1
    QUILLBAY_SYNC_STATE_TEXTS(QUILLBAY_TEXT_COUNT)
#undef QUILLBAY_TEXT_COUNT
    ;
