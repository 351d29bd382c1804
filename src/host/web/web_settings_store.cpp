/*
 * Closes the settings file and passes successful changes on to the browser's storage.
 */
#include "host/web/web_settings_store.h"

#include "host/web/web_page.h"

namespace zarnith {

LONG WebSettingsStore::close() {
    // Asked before closing, while the changes are still unsaved.
    const bool changed = file_.hasUnsavedChanges();
    const LONG result = file_.close();
    if (changed && result == ERROR_SUCCESS) saveBrowserStorage();
    return result;
}

void saveBrowserStorage() { zarnith_web_save_storage(); }

}  // namespace zarnith
