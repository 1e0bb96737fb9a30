/*
 * Copies the environment into strings of its own, so later changes to environ do not affect the
 * list.
 */
#include "app/platform/process_environment.hpp"

extern char** environ;

namespace orvane {

std::vector<std::string> processEnvironment() {
    std::vector<std::string> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) out.emplace_back(*entry);
    return out;
}

}  // namespace orvane
