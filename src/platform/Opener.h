#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// True for an absolute http or https URL (scheme in any case) with a host,
// free of spaces and control characters. Other schemes are refused: a file,
// a custom handler or a script URL handed to the desktop can start programs.
bool isWebURL(const std::string& text);

// Hands a URL or a path to the desktop's default application. The default
// starts "xdg-open" with the target as its only argument; tests replace it.
using OpenHook = std::function<bool(const std::string& target)>;
bool openWithDefaultApplication(const std::string& target);
// Installs a replacement opener; an empty hook restores the default.
void setOpenHook(OpenHook hook);

// Starts a program found through PATH with exactly these arguments, never
// through a shell, and reaps it on a thread of its own, so that no zombie is
// left behind and no SIGCHLD handler is needed. The child's id, or -1.
int spawnDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
