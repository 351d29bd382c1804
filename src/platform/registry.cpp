/*
 * Passes registry-style calls on to the settings store of the current host, with one fixed handle
 * standing for the whole key. Creating the key opens the store and sets the open flag; queries,
 * writes and the close answer ERROR_INVALID_HANDLE before that and again after the close. The host
 * is looked up on each call, so a call made without one fails.
 */
#include "platform/registry.h"

#include "platform/host.h"

#include <cstring>

namespace zarnith {

namespace {
// The one key the game opens; its handle only has to be recognisable.
HKEY const openKeyHandle = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5A524E01u));
bool keyOpen = false;

SettingsStore* store() {
    Host* host = currentHost();
    return host != nullptr ? &host->settings() : nullptr;
}
}  // namespace

LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD, char*, DWORD, DWORD, void*, HKEY* key, DWORD* disposition) {
    if (key == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    if (root != HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
    SettingsStore* settings = store();
    if (settings == nullptr) return ERROR_ACCESS_DENIED;
    const LONG result = settings->open(subKey);
    if (result != ERROR_SUCCESS) return result;
    // Set only once the store has opened; on a failed open the caller gets a null *key and the
    // error number.
    keyOpen = true;
    *key = openKeyHandle;
    if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (key != openKeyHandle || !keyOpen || store() == nullptr) return ERROR_INVALID_HANDLE;
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    return store()->query(name, type, data, size);
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (key != openKeyHandle || !keyOpen || store() == nullptr) return ERROR_INVALID_HANDLE;
    // Null data is accepted only together with size 0, an empty value.
    if (name == nullptr || (data == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;
    return store()->set(name, type, data, size);
}

LONG RegCloseKey(HKEY key) {
    if (key != openKeyHandle || !keyOpen || store() == nullptr) return ERROR_INVALID_HANDLE;
    // Cleared before the store closes, so the handle stops working even when close() answers an
    // error.
    keyOpen = false;
    return store()->close();
}

}  // namespace zarnith
