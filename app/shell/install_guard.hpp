// The offer to copy the program into the applications folder when it runs
// from a disk image. A Linux build is installed by its package and runs
// from no ".app" bundle, so the offer is never made and nothing is copied.
#pragma once

namespace orvane::InstallGuard {

// True when the program was copied and is quitting; always false here.
bool offerIfNeeded();

}  // namespace orvane::InstallGuard
