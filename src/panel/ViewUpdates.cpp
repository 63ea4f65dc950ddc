// The panel UI's picture of one cloud: the quota texts and the
// "UPDATE_VIEW" message, sent only when something the UI shows changed.

#include <locale>
#include <mutex>
#include <sstream>

#include "applet/AppletIds.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "applet/TrayNotificationData.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

// Fills in a cloud's quota texts and sends its view to the UI as XML. UpdateQuotaString writes
// finished texts into the cloud's record; UpdateView later copies that record, lets the view
// publisher compare it with what was sent last, and builds a message only if it differs.
// PanelStateGuard is held just to copy or store record fields, not while a message is built or
// sent. Both methods take their own longer-held lock or turn first and the guard inside it, an
// order that new code has to keep.
constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";

// The view states whose message carries the cloud's data; for them a change
// of the space figures alone is worth a new message.
constexpr std::int32_t kDataStatesMask = WV_STATE_SYNCED | WV_STATE_SYNCING | WV_STATE_SYNC_PAUSED |
                                         WV_STATE_SYNC_ERROR | WV_STATE_MIGRATING;

constexpr double kNearQuotaPercentage = 95.0;
constexpr double kFullPercentage = 100.0;

// As a stream writes a double by default (six significant digits, no
// trailing zeros), whatever the process locale says.
std::wstring percentageNumber(double value) {
    std::wostringstream stream;
    // Must precede the write, since a new stream starts with the global locale. That way 95.5
    // gives "95.5" even where the locale uses a decimal comma; 100.0 gives "100" and 33.333333
    // gives "33.3333".
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

std::uint64_t bytes(std::int64_t value) {
    // A plain cast would turn -1 into 18446744073709551615 and show an absurd size, so negative
    // figures count as zero.
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

// What "UPDATE_VIEW" carries of a cloud's record, taken in one piece.
struct ViewSnapshot {
    ViewSnapshot() = default;
    explicit ViewSnapshot(const CloudSyncRecord& r)
        : viewState(r.viewState),
          brindleState(r.brindleState),
          totalSpace(r.totalSpace),
          usedSpace(r.usedSpace),
          quotaText(r.quotaText),
          statusText(r.statusText),
          percentageText(r.percentageText) {}
    std::int32_t viewState = WV_STATE_UNKNOWN;
    std::int32_t brindleState = BrindleStateNone;
    std::int64_t totalSpace = 0;
    std::int64_t usedSpace = 0;
    std::wstring quotaText;
    std::wstring statusText;
    std::wstring percentageText;
    // Not copied by the constructor: it is worked out from the cloud id, and UpdateView fills it
    // in while it still holds the guard.
    double percentage = 0.0;
};

}  // namespace

// Looks at each input character once, so the ampersands it writes are not escaped again: a<b & c
// becomes a&lt;b &amp; c. Text that is already escaped does get escaped a second time, so pass raw
// text.
std::wstring QuillbayBLMessageProcessor::EscapeXmlAttribute(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            case L'\'':
                out += L"&apos;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

void QuillbayBLMessageProcessor::UpdateQuotaString(const std::wstring& cloudId) {
    // Held across the active-cloud read and the warning's tray send: the
    // lock makes the test and the warning one step.
    NamedLockGuard guard(updateQuotaStringLock);
    // With another cloud active, the record keeps the texts it has and the warning flag is not
    // touched.
    if (tqePrivate.getActiveCloudId() != kPublicCloudId) return;

    std::wstring percentageText = syncState.text(SyncText::PercentageText);
    std::wstring quotaText = syncState.text(SyncText::QuotaText);
    double percentage;
    std::int64_t used;
    std::int64_t total;
    {
        PanelStateGuard lock(this);
        // The reference is used only inside this block. The figures are copied out because the
        // record may change once the guard is released.
        const CloudSyncRecord& record = syncState.record(cloudId);
        percentage = syncState.GetUsedSpacePercentage(cloudId);
        used = record.usedSpace;
        total = record.totalSpace;
    }
    // The templates are filled here and stored once finished: a view sent
    // meanwhile (the tray warning below waits for the hub) shows the previous
    // texts, never a template with its placeholders.
    std::wstring percentageValue;
    formatOneDecimal(percentageValue, percentage);

    // The warning band runs from 95 up to, but not including, 100, and leaving it at either end
    // arms the warning again. For 94, 95, 97, 100 and 96 percent in turn, the user is warned at 95
    // and at 96.
    if (percentage < kNearQuotaPercentage || percentage >= kFullPercentage) {
        nearQuotaNotificationShown = false;
    } else if (!nearQuotaNotificationShown.exchange(true)) {
        // Taken with exchange, so two threads never both warn.
        TrayNotificationData warning;
        warning.title = syncState.text(SyncText::Err_AboutToReachStorageLimit_Notification);
        showTrayNotification(warning);
    }

    std::wstring usedText;
    std::wstring totalText;
    formatByteSize(usedText, bytes(used));
    formatByteSize(totalText, bytes(total));
    StringUtils::replaceAll(percentageText, L"@#<percentage>@#", percentageValue);
    StringUtils::replaceAll(quotaText, L"@#<usedSpace>@#", usedText);
    StringUtils::replaceAll(quotaText, L"@#<totalSpace>@#", totalText);
    // The record is looked up again instead of keeping a reference across the unlocked stretch.
    // Both texts are stored under one lock, so a view never pairs a new one with an old one.
    PanelStateGuard lock(this);
    CloudSyncRecord& record = syncState.record(cloudId);
    record.percentageText = std::move(percentageText);
    record.quotaText = std::move(quotaText);
}

// The byte elements carry the stored numbers unchanged, while the readable text treats a negative
// figure as zero. The readable total is not added here; UpdateView does that itself.
void QuillbayBLMessageProcessor::AddSpaceAttributes(XMLParser& document, const XmlNode& viewUpdate,
                                                    const std::wstring& cloudId) {
    std::int64_t used;
    std::int64_t total;
    {
        PanelStateGuard lock(this);
        const CloudSyncRecord& record = syncState.record(cloudId);
        used = record.usedSpace;
        total = record.totalSpace;
    }
    std::wstring usedText;
    formatByteSize(usedText, bytes(used));
    document.addChildToNode(L"usedSpaceText", usedText, viewUpdate);
    document.addChildToNode(L"usedSpaceInBytes", EscapeXmlAttribute(StringUtils::decimalText(used)),
                            viewUpdate);
    document.addChildToNode(L"totalSpaceInBytes",
                            EscapeXmlAttribute(StringUtils::decimalText(total)), viewUpdate);
}

void QuillbayBLMessageProcessor::UpdateView(const std::wstring& requestedCloudId) {
    // This check and the one for the UI come before the publisher's turn, so a call refused here
    // takes no part in the comparison with the last view.
    if (!isSignedIn) {
        hostLog(kLogTrace, kComponent, L"",
                L"Inside UpdateView: User is not yet signed in to show any view");
        return;
    }
    const std::wstring activeCloudId = tqePrivate.getActiveCloudId();
    const std::wstring cloudId = requestedCloudId.empty() ? activeCloudId : requestedCloudId;
    if (!isUIInitialized) {
        hostLog(kLogTrace, kComponent, L"", L"Inside UpdateView: UI is not initialized");
        return;
    }

    // Held to the send, so that views go out in the order their states were
    // reached.
    ViewPublisher::Turn turn(viewPublisher);
    ViewPublisher::Comparison sent;
    ViewSnapshot record;
    {
        PanelStateGuard lock(this);
        const CloudSyncRecord& current = syncState.record(cloudId);
        // The last argument says whether the space figures count. If used space goes from 10 to 20
        // with the state unchanged, a synced cloud gets a new view and one whose sync is off does
        // not.
        sent = turn.record(cloudId, {current.viewState, current.totalSpace, current.usedSpace},
                           (current.viewState & kDataStatesMask) != 0);
        // The texts are copied only for a view that goes out.
        if (sent.change == ViewPublisher::Change::kChanged) {
            // Copied under the same guard as the comparison, so the state that was compared is the
            // state that is sent.
            record = ViewSnapshot(current);
            record.percentage = syncState.GetUsedSpacePercentage(cloudId);
        }
    }
    hostLog(kLogTrace, kComponent, L"", L"Inside UpdateView: lastViewStateSentToUI : %ls",
            SyncStateModel::ViewStateName(sent.last.viewState));
    // For an unchanged view the snapshot was never filled, so both outcomes have to return before
    // the message is built.
    if (sent.change == ViewPublisher::Change::kSameState) {
        hostLog(kLogTrace, kComponent, L"", L"Inside UpdateView: no change in Last Display State");
        return;
    }
    if (sent.change == ViewPublisher::Change::kSameSpace) {
        hostLog(kLogTrace, kComponent, L"",
                L"Inside UpdateView: no change in used space and space");
        return;
    }

    PayloadDocument document(L"data");
    XmlElement viewUpdate;
    if (!document.add(L"viewUpdate", L"", document.root(), viewUpdate)) return;
    const wchar_t* viewStateName = SyncStateModel::ViewStateName(record.viewState);
    bool send = true;
    switch (record.viewState) {
        case WV_STATE_UNDEFINED:
        case WV_STATE_NOT_SYNCED:
        case WV_STATE_SYNC_OFF:
        case WV_STATE_DISABLED:
            // Not synced without an active cloud means there is nothing to show yet, so the UI
            // keeps its present view.
            if (record.viewState == WV_STATE_NOT_SYNCED && activeCloudId.empty()) {
                hostLog(kLogInfo, kComponent, L"", L"Inside UpdateView: No Active Cloud Available");
                return;
            }
            document.add(L"currentViewState", viewStateName, viewUpdate);
            // While a self-update is pending, an undefined state is held back. The other three
            // states of this group are sent regardless.
            send = record.viewState != WV_STATE_UNDEFINED || !isSelfUpdatePending;
            break;
        case WV_STATE_SYNCED:
        case WV_STATE_SYNCING:
        case WV_STATE_SYNC_PAUSED:
        case WV_STATE_SYNC_ERROR:
        case WV_STATE_MIGRATING:
        case WV_STATE_RESUMING: {
            // These states show quota data, which needs an active cloud. Until there is one,
            // nothing is sent.
            if (activeCloudId.empty()) {
                hostLog(kLogTrace, kComponent, L"",
                        L"Inside UpdateView: Waiting for Quota response from BRDL");
                hostLog(kLogTrace, kComponent, L"", L"Inside UpdateView: Current ActiveCloud = %ls",
                        activeCloudId);
                hostLog(kLogTrace, kComponent, L"",
                        L"Inside UpdateView: displayData.usedSpace  = %lld and  "
                        L"displayData.totalSpace = %lld",
                        static_cast<long long>(record.usedSpace),
                        static_cast<long long>(record.totalSpace));
                return;
            }
            // The bare number comes from the snapshot; percentageText next to it is the finished
            // sentence that UpdateQuotaString or the migrating step stored earlier.
            document.add(L"percentage", EscapeXmlAttribute(percentageNumber(record.percentage)),
                         viewUpdate);
            document.add(L"percentageText", EscapeXmlAttribute(record.percentageText), viewUpdate);
            document.add(L"quotaText", EscapeXmlAttribute(record.quotaText), viewUpdate);
            AddSpaceAttributes(document.parser(), viewUpdate, cloudId);

            // The stored text may belong to an earlier state, for example when the pass found the
            // panel not operational and skipped setting it. Paused therefore always gets its own
            // text, and an error gets the general one unless the out-of-storage text was stored.
            std::wstring statusText = record.statusText;
            if (record.viewState == WV_STATE_SYNC_PAUSED) {
                statusText = syncState.text(SyncText::PausedStatusText);
            } else if (record.viewState == WV_STATE_SYNC_ERROR &&
                       statusText != syncState.text(SyncText::OutOfStorageStatusText)) {
                statusText = syncState.text(SyncText::SyncErrorStatusText);
            }
            // Written back so the record agrees with what the UI is about to show.
            if (statusText != record.statusText) {
                PanelStateGuard lock(this);
                syncState.record(cloudId).statusText = statusText;
            }
            document.add(L"statusText", EscapeXmlAttribute(statusText), viewUpdate);
            std::wstring totalText;
            formatByteSize(totalText, bytes(record.totalSpace));
            document.add(L"totalSpaceText", EscapeXmlAttribute(totalText), viewUpdate);
            // Present only when it applies: for the public cloud a total of zero means there is no
            // total to show, not a full cloud.
            if (activeCloudId == kPublicCloudId && record.totalSpace == 0) {
                document.add(L"totalSpaceUnApplicable", L"true", viewUpdate);
            }
            document.add(L"currentViewState", viewStateName, viewUpdate);
            if (record.viewState == WV_STATE_SYNC_ERROR) {
                document.add(L"errorType", SyncStateModel::BrindleStateName(record.brindleState),
                             viewUpdate);
            }
            break;
        }
        default:
            break;
    }

    const std::wstring text = document.text();
    if (!send) return;
    hostLog(kLogInfo, kComponent, L"", L"Inside UpdateView: Sending updateView xml to ui :  %ls",
            text);
    // Still inside the publisher's turn, so a newer view cannot overtake this one, but with the
    // guard long released, so a slow send does not block users of the records.
    turn.send(text);
}
