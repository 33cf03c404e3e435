#pragma once
// The family's sibling applications, and which texts may be opened as web addresses.
#include <expected>
#include <string>
#include <string_view>

#include "appdeck/src/app/maker.hpp"

namespace appdeck::library {

// The maker's apps page; an application's id appended names its page.
inline constexpr std::string_view kAppsPath = "/en/apps/";
inline constexpr std::string_view kAppsPage = app::join<app::kMakerSite, kAppsPath>::value;

// "Sheenly", "Reelwise", "Quillora" for their exact ids; any other text comes back unchanged.
std::string app_display_name(std::string_view app_id);

// Starts the installed sibling application: <local>/Programs/<Name>/<id>, then
// $ProgramFiles/<Name>/<id> (/opt when the variable is unset). No arguments, not waited for.
// The id is only ever one name part. The error is a sentence for the user.
std::expected<void, std::string> launch_app(std::string_view app_id);

// An http or https address with no white space and none of " ' ` | ^ < > in it.
bool is_safe_url(std::string_view text);

}  // namespace appdeck::library
