// The current user's entry in the password database.
#pragma once

#include <optional>
#include <string>

namespace orvane {

// Each field is nothing when the user has no entry or the entry leaves it
// out; an empty field stays empty, for the caller to judge.
struct UserAccount {
    std::optional<std::string> home;
    std::optional<std::string> name;
    std::optional<std::string> shell;
};

// Looks the entry up once; reentrant, so any thread may ask.
[[nodiscard]] UserAccount currentUserAccount();

}  // namespace orvane
