/*
 * Holds the interface-based parser's compiled code.
 */
#include "app/platform/terminal/vt_parser_impl.hpp"

namespace orvane::terminal {

// The header's extern template needs this definition to link.
template class BasicVtParser<VtHandler>;

}  // namespace orvane::terminal
