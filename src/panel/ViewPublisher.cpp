#include "panel/ViewPublisher.h"

#include <utility>

ViewPublisher::ViewPublisher(SendToUI send) : sendToUI(std::move(send)) {}

ViewPublisher::Turn::Turn(ViewPublisher& owner) : publisher(owner) {
    publisher.viewUpdateLock.enter();
}

ViewPublisher::Turn::~Turn() { publisher.viewUpdateLock.leave(); }

ViewPublisher::Comparison ViewPublisher::Turn::record(const std::wstring& cloudId,
                                                      const SentViewState& view, bool showsSpace) {
    platform::LockGuard lock(publisher.sentLock);
    Comparison result{Change::kChanged, {}};
    auto it = publisher.lastViewStateSentToUI.find(cloudId);
    if (it != publisher.lastViewStateSentToUI.end()) result.last = it->second;
    if (result.last.viewState == view.viewState) {
        if (!showsSpace) {
            result.change = Change::kSameState;
        } else if (result.last.usedSpace == view.usedSpace &&
                   result.last.totalSpace == view.totalSpace) {
            result.change = Change::kSameSpace;
        }
    }
    if (result.change != Change::kChanged) return result;
    if (it != publisher.lastViewStateSentToUI.end()) {
        it->second = view;
    } else {
        publisher.lastViewStateSentToUI.emplace(cloudId, view);
    }
    return result;
}

void ViewPublisher::Turn::send(const std::wstring& document) {
    // Made once: every view that goes out sends this.
    static const std::wstring kName = L"UPDATE_VIEW";
    publisher.sendToUI(kName, document);
}

void ViewPublisher::addCloud(const std::wstring& cloudId) {
    platform::LockGuard lock(sentLock);
    lastViewStateSentToUI.try_emplace(cloudId);
}

void ViewPublisher::resetSent(const std::wstring& cloudId) {
    platform::LockGuard lock(sentLock);
    lastViewStateSentToUI[cloudId] = SentViewState();
}

void ViewPublisher::resetSentIfKnown(const std::wstring& cloudId) {
    platform::LockGuard lock(sentLock);
    if (auto it = lastViewStateSentToUI.find(cloudId); it != lastViewStateSentToUI.end())
        it->second = SentViewState();
}

void ViewPublisher::clear() {
    platform::LockGuard lock(sentLock);
    lastViewStateSentToUI.clear();
}

SentViewState ViewPublisher::lastSent(const std::wstring& cloudId) const {
    platform::LockGuard lock(sentLock);
    auto it = lastViewStateSentToUI.find(cloudId);
    return it == lastViewStateSentToUI.end() ? SentViewState() : it->second;
}

bool ViewPublisher::knows(const std::wstring& cloudId) const {
    platform::LockGuard lock(sentLock);
    return lastViewStateSentToUI.count(cloudId) != 0;
}

bool ViewPublisher::empty() const {
    platform::LockGuard lock(sentLock);
    return lastViewStateSentToUI.empty();
}
