/*
 * Moves the process into a temporary home by rewriting its environment, and undoes that on
 * destruction. The constructor creates the folder, saves the old values and only then sets new
 * ones; the destructor restores them before deleting the folder. The environment belongs to the
 * whole process, so create and destroy the object while no other thread reads it, and end nested
 * objects in reverse order.
 */
#include "host/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace hub {

namespace {

// Every variable through which a program finds the user's folders.
constexpr const char* kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                      "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR",
                                      "XDG_DATA_DIRS",  "XDG_CONFIG_DIRS"};

// Missing parents such as .local are created too, and an existing folder is accepted, so appletDir
// can be called repeatedly.
std::string subfolder(const std::string& base, const char* name) {
    const std::string path = base + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

TemporaryHome::TemporaryHome() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string pattern = (tmp / "quillbay-home-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary home");
    path_ = buffer.data();

    // A variable set below must also be in kVariables, or its old value is not restored. nullopt
    // records "was not set", which differs from set but empty.
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", subfolder(path_, ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", subfolder(path_, ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", subfolder(path_, ".cache").c_str(), 1);
    setenv("XDG_STATE_HOME", subfolder(path_, ".local/state").c_str(), 1);
    const std::string runtime = subfolder(path_, "run");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_DATA_DIRS", subfolder(path_, "share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", subfolder(path_, "etc-xdg").c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TemporaryHome::appletDir() const { return subfolder(path_, "applet"); }

}  // namespace hub
