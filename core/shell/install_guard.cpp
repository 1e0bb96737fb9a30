#include "core/shell/install_guard.hpp"

namespace orvane::InstallGuard {
namespace {

// The extension of the last path component, as a file URL's path extension.
std::string_view extensionOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace

bool shouldOffer(std::string_view bundlePath, const std::map<std::string, std::string>& environment,
                 std::optional<bool> volumeReadOnly) {
    // A self-test run never meets a modal box.
    if (environment.contains("ORVANE_SELFTEST")) return false;
    if (extensionOf(bundlePath) != "app") return false;
    if (bundlePath.starts_with("/Applications/")) return false;
    if (volumeReadOnly == true) return true;
    return bundlePath.starts_with("/Volumes/");
}

}  // namespace orvane::InstallGuard
