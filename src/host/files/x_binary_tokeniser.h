// The tokeniser of the binary form of .x files: 16-bit token codes with their records.
// Integer and float lists come out one number at a time, as the text form's numbers do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/files/x_token.h"
#include "platform/win_types.h"

namespace zarnith {

class XBinaryTokeniser {
public:
    // doubles: float lists hold 64-bit values.
    XBinaryTokeniser(const BYTE* data, size_t size, bool doubles) : data_(data), size_(size), doubles_(doubles) {}

    // Reads the next token into value. After End or Invalid the caller stops asking.
    XToken next(XTokenValue& value);
    size_t bytesLeft() const { return size_ - at_; }

private:
    XToken listValue(XTokenValue& value);

    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
    bool doubles_;
    // Inside a list: how many values are still to come and whether they are floats.
    uint32_t listLeft_ = 0;
    bool floatList_ = false;
};

}  // namespace zarnith
