#pragma once

#include <filesystem>

#include "host/TestEnvironment.h"

// A fresh folder under the system's temporary folder, removed with all its
// content afterwards. While it lives, HOME and the XDG folders point into it,
// so nothing a test starts can reach the real home folder. The root is given
// with links resolved, as the paths the module resolves come back.
class TempFolder {
  public:
    TempFolder() : root(std::filesystem::canonical(home_.path())) {}
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

  private:
    hub::TemporaryHome home_;

  public:
    const std::filesystem::path root;
};
