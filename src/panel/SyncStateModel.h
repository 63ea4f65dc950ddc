#pragma once

#include <span>
#include <string>
#include <string_view>

#include "panel/LocalizedTextTable.h"
#include "panel/SyncStateTexts.h"

// The panel's picture of file synchronisation, held by the processor as
// syncState. Copies are allowed; a copy duplicates everything it holds.
class SyncStateModel {
  public:
    SyncStateModel();

    // The localised UI texts, filled once at start-up.
    static std::span<const LocalizedTextKey, kSyncTextCount> textKeys();
    std::wstring text(SyncText id) const { return texts_.text(id); }
    std::wstring text(std::wstring_view name) const { return texts_.text(name); }
    void setText(SyncText id, std::wstring value) { texts_.setText(id, std::move(value)); }

  private:
    LocalizedTextTable<SyncText, kSyncTextCount> texts_;
};
