// The NULL-terminated pointer arrays execve takes, built before fork so the
// child allocates nothing.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Pointers into `strings`, which must outlive them, followed by a null.
[[nodiscard]] inline std::vector<char*> execPointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace orvane
