#pragma once

// Real files and folders for the sync-folder tests, named as the module
// names them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "utils/StringUtils.h"

namespace foldertest {

namespace fs = std::filesystem;

inline std::wstring wide(const fs::path& path) {
    return StringUtils::fromUTF8String(path.string());
}

inline void writeFile(const fs::path& path, const std::string& text = "data") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace foldertest
