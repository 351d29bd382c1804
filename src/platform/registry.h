// The per-user key of typed values the settings live in.
#pragma once

#include "platform/status.h"
#include "platform/win_types.h"

namespace zarnith {

struct HKEY__;
using HKEY = HKEY__*;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens (creating when missing) a key below root.
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD reserved, char* className, DWORD options, DWORD access,
                     void* security, HKEY* key, DWORD* disposition);
// Fails with ERROR_MORE_DATA when the value is larger than *size (nothing is copied), with
// ERROR_FILE_NOT_FOUND when the value is missing. *size receives the stored size.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Stores what was set since the key was opened.
LONG RegCloseKey(HKEY key);

// What a host supplies: one store of named, typed values for the whole key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Makes the key readable and writable; an error number when it cannot be.
    virtual LONG open(const char* subKey) = 0;
    virtual LONG query(const char* name, DWORD* type, BYTE* data, DWORD* size) = 0;
    virtual LONG set(const char* name, DWORD type, const BYTE* data, DWORD size) = 0;
    virtual LONG close() = 0;
};

}  // namespace zarnith
