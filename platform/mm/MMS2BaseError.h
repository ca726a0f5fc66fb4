#pragma once
// Error state of the media-management readers: the code and text of the last
// failure, cleared when a call starts.
#include <string>

#include "platform/mm/ErrorTrans.h"

class MMS2BaseError {
public:
    int getErrorCode() const { return m_code; }
    // The database's code behind the last failure, 0 when it was not the database's.
    int getDBError() const { return m_dbError; }
    void getErrCodeAndString(int& code, std::string& text) const {
        code = m_code;
        text = m_text;
    }
    // Records a failure that the caller found (for example one that a procedure reported).
    void setErrorCode(int code, const std::string& text = {}) { setError(code, text); }
    // Copies the last failure's text into buffer, cut to size - 1 characters.
    void getLastError(char* buffer, int size) const;
    // The event message id of a media-management error code.
    static int getEvEventErrorCodeID(int code) { return ErrorTrans::getEvEventErrorCodeID(code); }
    // The text of a media-management error code, cut to size - 1 characters.
    static void getErrorStringForCode(int code, char* buffer, int size, int) {
        if (buffer && size > 0) ErrorTrans::getErrorString(code, buffer, static_cast<size_t>(size));
    }

protected:
    void clearError();
    void setError(int code, const std::string& text, int dbError = 0);

private:
    int m_code = 0;
    int m_dbError = 0;
    std::string m_text;
};
