#pragma once

// The hub's localisation service as the stand-in plays it: answers
// "LocalizeData" requests from a small dictionary.

#include <map>
#include <string>

namespace hub {

class LocalizationDictionary {
  public:
    // Reads <dictionary><text key="$$$/Quillbay/Name">text</text>...</dictionary>;
    // false when the file does not load. Entries read earlier stay.
    bool load(const std::wstring& path);
    void set(const std::wstring& key, const std::wstring& text);

    // The text of a key as the panel sends it ("$$$/Quillbay/Title=Files"):
    // the dictionary's entry for the key without its default, else the
    // default, else the key's name (the part after the last "/").
    std::wstring lookUp(const std::wstring& key) const;

    // The reply document to a "LocalizeData" request: one data element per
    // requested key, carrying the key as sent in toLocalize. Empty when the
    // request is not a localisation request.
    std::wstring answer(const std::wstring& request) const;

  private:
    std::map<std::wstring, std::wstring> texts_;
};

}  // namespace hub
