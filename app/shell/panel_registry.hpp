// Which view each overlay panel is: the services that own a panel's data
// register a factory, and the main window's column builds the view when
// the store shows that panel (and deletes it when the panel closes).
#pragma once

#include <QWidget>

#include <functional>
#include <map>

#include "app/store/app_store.hpp"

namespace orvane {

class PanelRegistry {
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;

    void add(AppStore::Panel panel, Factory factory) { factories_[panel] = std::move(factory); }
    [[nodiscard]] bool has(AppStore::Panel panel) const { return factories_.count(panel) != 0; }
    // Null for a panel nobody registered.
    [[nodiscard]] QWidget* create(AppStore::Panel panel, QWidget* parent) const {
        const auto found = factories_.find(panel);
        return found == factories_.end() ? nullptr : found->second(parent);
    }

private:
    std::map<AppStore::Panel, Factory> factories_;
};

}  // namespace orvane
