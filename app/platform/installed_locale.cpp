/*
 * Loads the named locale for every category and frees it at once, keeping only whether that
 * worked.
 */
#include "app/platform/installed_locale.hpp"

#include <locale.h>

namespace orvane {

bool localeInstalled(const char* name) {
    locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return false;
    ::freelocale(locale);
    return true;
}

}  // namespace orvane
