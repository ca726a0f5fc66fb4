#pragma once
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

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
    // the advice of an error code; ours keys both by the code itself, and has
    // no event (0) for a code that a test took out of it.
    static int getEventID(int code) { return unknownCodes().count(code) ? 0 : code; }
    static int getAdviceID(int code) { return code; }
    // The event text of an error code, cut to size - 1 characters; the
    // platform's catalogue of texts is not here, so the text names the code.
    static void getEventText(int code, char* buffer, int size, int) {
        if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "Archive manager error [%d]", code);
    }

    // Test hook: the codes the event catalogue does not list; empty restores it.
    static void setUnknownCodes(std::set<int> codes) { unknownCodes() = std::move(codes); }

protected:
    char m_className[64];
    int m_errorCode = 0;

private:
    static std::set<int>& unknownCodes() {
        static std::set<int> codes;
        return codes;
    }
};
