// Light forward declarations for public headers that take or give JSON:
// simdjson's DOM values for reading, nlohmann's json for writing. Only .cpp
// files include the full libraries (through json.hpp).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace simdjson::dom {
class element;
class object;
class array;
}  // namespace simdjson::dom

namespace orvane::json {
using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;
}  // namespace orvane::json
