#pragma once

// The applets the module addresses by id, spelled once.

// This module, as the container and the status bar name it.
inline constexpr const wchar_t* kQuillbayBLId = L"Quillbay_BL";
// The panel's UI and the version its messages are addressed to.
inline constexpr const wchar_t* kQuillbayUIId = L"Quillbay_UI";
inline constexpr const wchar_t* kQuillbayUIVersion = L"1.0";
// The hub's container applet.
inline constexpr const wchar_t* kContainerBLId = L"K4Container_BL";
