#include "app/sidebar/session_area.hpp"

namespace orvane {

QWidget* makeSessionArea(AppStore&, const Uuid&, QWidget* parent) { return new QWidget(parent); }

}  // namespace orvane
