#pragma once

// The sync engine's transfer rates as far as the panel knows them: the rates
// the engine confirmed holding, and the updates sent to it that it has not
// answered yet, oldest first. The engine answers updates in the order they
// were sent, so each answer settles the oldest one.
//
// The rates shown on the preference screens live with the panel's
// preferences; the operations here say what to show again.
//
// Any thread may call every operation. The lock is a leaf: it is taken with
// no other lock held and never spans a send.

#include <deque>
#include <optional>
#include <string>

#include "platform/ThreadSafety.h"

// A download and an upload rate, as the texts the engine and the screens use
// ("max" or a number).
struct TransferRates {
    std::wstring download = L"max";
    std::wstring upload = L"max";

    bool operator==(const TransferRates&) const = default;
};

class TransferRatePreferences {
  public:
    // An update carrying these rates is about to go to the engine (noted
    // before the send: its answer may come before the send returns).
    void sent(TransferRates rates);
    // The update noted last could not be sent and is dropped. Returns the
    // confirmed rates to show again, or nothing while an earlier update is
    // still on its way and will settle the rates itself.
    std::optional<TransferRates> withdrawLatest();

    // The engine saved the oldest update: its rates become the confirmed
    // ones. An answer with no update waiting changes nothing.
    void confirmOldest();
    // The engine refused the oldest update, which is dropped. Returns the
    // confirmed rates to show again, or nothing while a later update is still
    // on its way and will settle the rates itself.
    std::optional<TransferRates> refuseOldest();

    // The engine reported the rates it holds; a missing one stays as it was.
    void reported(const std::optional<std::wstring>& download,
                  const std::optional<std::wstring>& upload);
    TransferRates confirmed() const;

    // Drops every update still unanswered, whose answers will never come from
    // the engine that had them. Returns the confirmed rates to show again.
    TransferRates clear();

  private:
    mutable platform::Mutex mutex_;
    TransferRates confirmed_ GUARDED_BY(mutex_);
    std::deque<TransferRates> unanswered_ GUARDED_BY(mutex_);
};
