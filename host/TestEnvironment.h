#pragma once

// A home of its own for a test or a scenario run: a fresh temporary folder
// that HOME and the XDG variables point at while the object lives, so
// nothing touches the real home. The previous values come back afterwards.

#include <map>
#include <optional>
#include <string>

namespace hub {

class TemporaryHome {
  public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return path_; }
    // A folder for the applet's installation (appletDIR), created on demand.
    std::string appletDir() const;

  private:
    std::string path_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace hub
