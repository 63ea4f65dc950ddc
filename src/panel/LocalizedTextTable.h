#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

// How a localised text is fetched and prepared.
enum LocalizedTextFlags : unsigned {
    kTextInBatch = 0,
    // Not part of the start-up batch request: fetched by a request of its own.
    kTextSingle = 1u << 0,
    // Its line feeds become "<br/>", since the UI shows it as markup.
    kTextLineBreaks = 1u << 1,
};

// One localisation key: the member name (the key's name part), the key
// exactly as it is sent, default text included, and its flags.
struct LocalizedTextKey {
    const wchar_t* name;
    const wchar_t* key;
    unsigned flags;
};

// A fixed set of localised texts, indexed by an enum whose values follow
// the order of the key table. Texts may be refilled while other threads read
// them (the preference texts are fetched again for each preferences view),
// so reads hand out copies.
template <typename Id, std::size_t Count>
class LocalizedTextTable {
  public:
    explicit LocalizedTextTable(std::span<const LocalizedTextKey, Count> keys) : keys_(keys) {}
    LocalizedTextTable(const LocalizedTextTable& other) : keys_(other.keys_) {
        std::lock_guard lock(other.mutex_);
        texts_ = other.texts_;
    }
    LocalizedTextTable& operator=(const LocalizedTextTable& other) {
        if (this != &other) {
            std::array<std::wstring, Count> copy;
            {
                std::lock_guard lock(other.mutex_);
                copy = other.texts_;
            }
            std::lock_guard lock(mutex_);
            texts_ = std::move(copy);
        }
        return *this;
    }

    std::span<const LocalizedTextKey, Count> keys() const { return keys_; }

    std::wstring text(Id id) const {
        std::lock_guard lock(mutex_);
        return texts_[static_cast<std::size_t>(id)];
    }
    // By member name, for code that holds the name as data; empty for a name
    // that is not in the table.
    std::wstring text(std::wstring_view name) const {
        for (std::size_t i = 0; i < Count; ++i) {
            if (name == keys_[i].name) return text(static_cast<Id>(i));
        }
        return {};
    }
    void setText(Id id, std::wstring value) {
        std::lock_guard lock(mutex_);
        texts_[static_cast<std::size_t>(id)] = std::move(value);
    }

  private:
    std::span<const LocalizedTextKey, Count> keys_;
    mutable std::mutex mutex_;
    std::array<std::wstring, Count> texts_;
};
