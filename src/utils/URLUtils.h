#pragma once

#include <string>

// Opens a web page in the user's default browser, with the panel's fixed
// query appended. Only http and https URLs with a host are opened: the URL
// may come from the sync engine, and other schemes can start programs.
// True when the URL was accepted and handed to the opener.
bool openURLInDefaultBrowser(const std::wstring& url);
