/*
 * Expands the QUILLBAY_PREFERENCE_TEXTS list at compile time into one key table, in list order,
 * and hands every PanelPreferences a view of it.
 */
#include "panel/PanelPreferences.h"

#include <array>

namespace {
constexpr std::array<LocalizedTextKey, kPrefTextCount> kPrefTextKeys{{
#define QUILLBAY_TEXT_ENTRY(name, key, flags) {L"" #name, key, flags},
    QUILLBAY_PREFERENCE_TEXTS(QUILLBAY_TEXT_ENTRY)
#undef QUILLBAY_TEXT_ENTRY
}};
}  // namespace

std::span<const LocalizedTextKey, kPrefTextCount> PanelPreferences::textKeys() {
    return kPrefTextKeys;
}

PanelPreferences::PanelPreferences() : texts_(textKeys()) {}
