#pragma once
// Error state of the media manager's configuration interfaces: the code of
// the last failure, 0 after a call that succeeded.
class ZKMMbase {
public:
    void GetErrorCode(int& code) const { code = m_errorCode; }

protected:
    void setErrorCode(int code) { m_errorCode = code; }

private:
    int m_errorCode = 0;
};
