// Where the running program lies, and whether to offer copying it into the
// applications folder. Only an application bundle ("….app") that is not
// installed yet qualifies; a program installed by the package manager never does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::InstallGuard {

// `volumeReadOnly` is what the file system says of the bundle's volume,
// none when it could not tell.
[[nodiscard]] bool shouldOffer(std::string_view bundlePath, const std::map<std::string, std::string>& environment,
                               std::optional<bool> volumeReadOnly);

}  // namespace orvane::InstallGuard
