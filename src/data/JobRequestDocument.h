#pragma once

#include <string>

// A sync-job request to the sync engine: root "message" with the children
// userid, cloudid, requestid, job and type, in that order. Requests that
// carry further children append them to the returned parser's root. Empty
// when the document cannot be built.
std::wstring buildJobRequestDocument(const std::wstring& userId, const std::wstring& cloudId,
                                     const std::wstring& requestId, const std::wstring& jobName,
                                     const std::wstring& type);

// The panel's one job per cloud.
inline constexpr const wchar_t* kSyncJobName = L"files";
