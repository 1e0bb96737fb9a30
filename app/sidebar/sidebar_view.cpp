#include "app/sidebar/sidebar_view.hpp"

namespace orvane {

// A blank column until the sidebar's views are built.
SidebarView::SidebarView(AppStore&, SidebarSources, QWidget* parent) : QWidget(parent) {}
SidebarView::~SidebarView() = default;

}  // namespace orvane
