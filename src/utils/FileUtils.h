#pragma once

#include <string>

namespace FileUtils {

// Appends the file's text (UTF-8, a byte-order mark dropped, CR LF read as
// LF) to out; false only when the file cannot be opened.
bool readFileContents(const std::wstring& path, std::wstring& out);

}  // namespace FileUtils
