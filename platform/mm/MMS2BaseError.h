#pragma once
// Error state of the media-management readers: the code and text of the last
// failure, cleared when a call starts.
#include <string>

#include "platform/mm/ErrorTrans.h"

class MMS2BaseError {
public:
    int getErrorCode() const { return m_code; }
    // Copies the last failure's text into buffer, cut to size - 1 characters.
    void getLastError(char* buffer, int size) const;
    // The event message id of a media-management error code.
    static int getEvEventErrorCodeID(int code) { return ErrorTrans::getEvEventErrorCodeID(code); }

protected:
    void clearError();
    void setError(int code, const std::string& text);

private:
    int m_code = 0;
    std::string m_text;
};
