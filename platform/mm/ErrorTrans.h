#pragma once
#include <cstddef>
#include <cstdio>
#include <set>

// Event message ids of media-management error codes.
class ErrorTrans {
public:
    // The event message id of an error code: the event library's table; a code
    // it does not list gets the generic form, the code in the id's low half,
    // and a code that a test took out of the library none (0).
    static int getEvEventErrorCodeID(int errorCode);
    // Test hook: the codes the event library does not know; empty restores it.
    static void setUnknownCodes(std::set<int> codes);
    // The text of a media-management error code, cut to size - 1 characters;
    // the platform's catalogue of texts is not here, so the text names the code.
    static void getErrorString(int errorCode, char* buffer, size_t size) {
        std::snprintf(buffer, size, "Media management error [%d]", errorCode);
    }

private:
    static constexpr int kEventBase = 0x3E000000;
};
