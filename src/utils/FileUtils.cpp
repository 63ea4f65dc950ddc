#include "utils/FileUtils.h"

#include <fstream>
#include <iterator>

#include "utils/StringUtils.h"

namespace FileUtils {

bool readFileContents(const std::wstring& path, std::wstring& out) {
    std::ifstream in(StringUtils::toUTF8String(path), std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(bytes[i]);
    }
    std::wstring wide;
    StringUtils::utf8ToNative(text, wide);
    out += wide;
    return true;
}

}  // namespace FileUtils
