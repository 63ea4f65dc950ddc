#include "panel/TransferRatePreferences.h"

#include <utility>

void TransferRatePreferences::sent(TransferRates rates) {
    platform::LockGuard lock(mutex_);
    unanswered_.push_back(std::move(rates));
}

std::optional<TransferRates> TransferRatePreferences::withdrawLatest() {
    platform::LockGuard lock(mutex_);
    if (!unanswered_.empty()) unanswered_.pop_back();
    if (!unanswered_.empty()) return std::nullopt;
    return confirmed_;
}

void TransferRatePreferences::confirmOldest() {
    platform::LockGuard lock(mutex_);
    if (unanswered_.empty()) return;
    confirmed_ = std::move(unanswered_.front());
    unanswered_.pop_front();
}

std::optional<TransferRates> TransferRatePreferences::refuseOldest() {
    platform::LockGuard lock(mutex_);
    if (!unanswered_.empty()) unanswered_.pop_front();
    if (!unanswered_.empty()) return std::nullopt;
    return confirmed_;
}

void TransferRatePreferences::reported(const std::optional<std::wstring>& download,
                                       const std::optional<std::wstring>& upload) {
    platform::LockGuard lock(mutex_);
    if (download) confirmed_.download = *download;
    if (upload) confirmed_.upload = *upload;
}

TransferRates TransferRatePreferences::confirmed() const {
    platform::LockGuard lock(mutex_);
    return confirmed_;
}

TransferRates TransferRatePreferences::clear() {
    platform::LockGuard lock(mutex_);
    unanswered_.clear();
    return confirmed_;
}
