#include "panel/SyncStateModel.h"

#include <array>

namespace {
constexpr std::array<LocalizedTextKey, kSyncTextCount> kSyncTextKeys{{
#define QUILLBAY_TEXT_ENTRY(name, key, flags) {L"" #name, key, flags},
    QUILLBAY_SYNC_STATE_TEXTS(QUILLBAY_TEXT_ENTRY)
#undef QUILLBAY_TEXT_ENTRY
}};
}  // namespace

std::span<const LocalizedTextKey, kSyncTextCount> SyncStateModel::textKeys() {
    return kSyncTextKeys;
}

SyncStateModel::SyncStateModel() : texts_(textKeys()) {}
