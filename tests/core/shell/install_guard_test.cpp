/*
 * Checks the decision to offer an installation, made from the program's path, its environment and
 * whether its volume is read-only, which may be unknown.
 */
#include "core/shell/install_guard.hpp"

#include <gtest/gtest.h>

namespace orvane::InstallGuard {
namespace {

// A bundle under /Applications gets no offer even when read-only, one under /Volumes gets it even
// when that is unknown, and elsewhere it takes a read-only volume. A path that does not end in
// .app, apart from a trailing slash, gets none.
TEST(InstallGuard, OffersOnlyAnUninstalledBundle) {
    const std::map<std::string, std::string> none;
    const std::map<std::string, std::string> selfTest = {{"ORVANE_SELFTEST", ""}};
    const struct {
        const char* path;
        const std::map<std::string, std::string>* environment;
        std::optional<bool> readOnly;
        bool want;
    } cases[] = {
        {"/Applications/Orvane.app", &none, true, false},
        {"/Applications/Tools/Orvane.app", &none, std::nullopt, false},
        {"/Volumes/Orvane 1.4/Orvane.app", &none, false, true},
        {"/Volumes/Orvane 1.4/Orvane.app", &none, std::nullopt, true},
        {"/Volumes/Orvane 1.4/Orvane.app", &selfTest, true, false},
        {"/mnt/image/Orvane.app", &none, true, true},
        {"/home/me/Downloads/Orvane.app", &none, false, false},
        {"/Volumes/Orvane/Orvane", &none, true, false},
        {"/usr/bin/orvane", &none, true, false},
        {"/opt/Orvane.app/", &none, true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(shouldOffer(c.path, *c.environment, c.readOnly), c.want) << c.path;
}

}  // namespace
}  // namespace orvane::InstallGuard
