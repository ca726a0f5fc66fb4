#pragma once
#include <cstddef>
#include <cstdio>

// Event message ids of media-management error codes: the media manager's
// events carry the error code in the low half of the id.
class ErrorTrans {
public:
    static int getEvEventErrorCodeID(int errorCode) { return kEventBase | (errorCode & 0xFFFF); }
    // The text of a media-management error code, cut to size - 1 characters;
    // the platform's catalogue of texts is not here, so the text names the code.
    static void getErrorString(int errorCode, char* buffer, size_t size) {
        std::snprintf(buffer, size, "Media management error [%d]", errorCode);
    }

private:
    static constexpr int kEventBase = 0x3E000000;
};
