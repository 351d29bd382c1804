// Feeds arbitrary bytes to the settings-file reader. Whatever it keeps must render to a file
// that reads back to exactly the same values, every value must answer queries of any buffer
// size without touching memory outside the buffer, and what the program sets must be saved
// whatever else the file held. The stores keep at most 16 of a file's values, so that small
// inputs reach the limit.
#include "host/settings/registry_store.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr const char* Key = "Software\\Zarnith";
constexpr size_t ValueLimit = 16;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarnith;
    RegistryStore store({}, ValueLimit);
    store.parse(std::string_view(reinterpret_cast<const char*>(data), size), Key);
    const std::string rendered = store.format();

    RegistryStore reread({}, ValueLimit);
    reread.parse(rendered, Key);
    if (reread.format() != rendered || reread.valueCount() != store.valueCount()) std::abort();

    if (store.open(Key) != ERROR_SUCCESS) std::abort();
    std::vector<BYTE> buffer;
    for (size_t i = 0; i < store.valueCount(); ++i) {
        const std::string name = store.valueName(i);
        DWORD type = 0;
        DWORD needed = 0;
        if (store.query(name.c_str(), &type, nullptr, &needed) != ERROR_SUCCESS) std::abort();
        if (type == REG_SZ && needed == 0) std::abort();  // strings carry their terminator
        for (DWORD offered : {DWORD(0), DWORD(4), needed}) {
            buffer.assign(offered + 1, 0xAB);  // never empty: a null buffer asks only for the size
            DWORD inOut = offered;
            const LONG result = store.query(name.c_str(), &type, buffer.data(), &inOut);
            if (inOut != needed) std::abort();
            if (offered < needed && result != ERROR_MORE_DATA) std::abort();
            if (offered >= needed && result != ERROR_SUCCESS) std::abort();
            if (buffer[offered] != 0xAB) std::abort();  // nothing written past the size given
            if (result == ERROR_MORE_DATA)
                for (DWORD b = 0; b < offered; ++b)
                    if (buffer[b] != 0xAB) std::abort();  // and nothing at all when it was too small
        }
        if (type == REG_SZ && buffer[needed - 1] != 0) std::abort();
    }

    // Whatever else the file holds, what the program sets is saved and reads back.
    const BYTE initials[] = {'Z', 'Z', 'Z', 0};
    const DWORD score = 123456;
    if (store.set("Name0", REG_SZ, initials, sizeof initials) != ERROR_SUCCESS) std::abort();
    if (store.set("Score9", REG_DWORD, reinterpret_cast<const BYTE*>(&score), 4) != ERROR_SUCCESS) std::abort();
    RegistryStore saved({}, ValueLimit);
    saved.parse(store.format(), Key);
    if (saved.open(Key) != ERROR_SUCCESS) std::abort();
    BYTE text[8] = {};
    DWORD textSize = sizeof text;
    DWORD read = 0;
    DWORD readSize = 4;
    if (saved.query("name0", nullptr, text, &textSize) != ERROR_SUCCESS || textSize != 4 ||
        std::memcmp(text, initials, 4) != 0)
        std::abort();
    if (saved.query("Score9", nullptr, reinterpret_cast<BYTE*>(&read), &readSize) != ERROR_SUCCESS || read != score)
        std::abort();
    if (saved.droppedValueCount() != 0) std::abort();  // a file written here is read in full
    saved.close();
    store.close();
    return 0;
}
