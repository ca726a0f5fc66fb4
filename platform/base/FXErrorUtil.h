#pragma once
// Platform errors from system error codes.
#include <cstdint>
#include <string>

#include "platform/base/COxError.h"

class FXErrorUtil {
public:
    // The error of a system error code, with an optional text.
    static COxError ErrorWin32(uint32_t code, std::string text = {}) {
        return COxError(COxError::kErrorBit | code, std::move(text));
    }
};
