#pragma once
// Error state of the media-management readers: the code and text of the last
// failure, cleared when a call starts.
#include <string>

class MMS2BaseError {
public:
    int getErrorCode() const { return m_code; }
    // Copies the last failure's text into buffer, cut to size - 1 characters.
    void getLastError(char* buffer, int size) const;

protected:
    void clearError();
    void setError(int code, const std::string& text);

private:
    int m_code = 0;
    std::string m_text;
};
