#pragma once
#include <cstring>

// Error base of the service object and of the archive-manager classes:
// the class name (64 characters) and the last error code.
class ArchBaseError {
public:
    ArchBaseError() { m_className[0] = '\0'; }
    virtual ~ArchBaseError() = default;

    int getErrorCode() const { return m_errorCode; }
    void setErrorCode(int code) { m_errorCode = code; }

    void setClassName(const char* name) {
        std::strncpy(m_className, name ? name : "", sizeof(m_className) - 1);
        m_className[sizeof(m_className) - 1] = '\0';
    }
    const char* getClassName() const { return m_className; }

    // The ids under which the platform's event catalogue keeps the text and
    // the advice of an error code; ours keys both by the code itself.
    static int getEventID(int code) { return code; }
    static int getAdviceID(int code) { return code; }

protected:
    char m_className[64];
    int m_errorCode = 0;
};
