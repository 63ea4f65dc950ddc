#pragma once

#include <string>

// The signed-in user, as the user-profile answer gives it.
struct UserProfile {
    std::wstring email;
    std::wstring userId;
    std::wstring accountType;
};
