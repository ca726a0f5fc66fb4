#pragma once
// A catalogue procedure or cursor owned by the wrapper: bind its inputs
// through getCursor, then read its result as one XML document with
// getXMLFromCursor, or open it with openCursor and read its rows through
// getCursor. A cursor left open is closed by closeCursor, or at the latest
// when the wrapper goes. SprocWrapper makes the procedure on a transaction
// (null: none).
#include <memory>
#include <string>

#include "platform/log/EvDebug.h"

class DBtran;

template <class Family>
class CursorWrapper {
public:
    CursorWrapper(const CursorWrapper&) = delete;
    CursorWrapper& operator=(const CursorWrapper&) = delete;
    virtual ~CursorWrapper() { closeCursor(nullptr); }

    // The wrapped procedure or cursor, for binding its inputs.
    Family* getCursor() { return m_cursor.get(); }
    const char* getName() const { return m_name; }
    const std::string& getErrorString() const { return m_errorText; }

    // Runs the procedure and reads its XML document. When the document is not
    // empty, result becomes it, after the XML declaration (version 1.1 or 1.0)
    // when addDeclaration is set; an empty document leaves result as it was.
    // 0, or -1 when running, reading or closing failed, with the database
    // layer's text in getErrorString and in *errorText when given.
    int getXMLFromCursor(std::string& result, std::string* errorText, bool useVersion11, bool addDeclaration) {
        std::string xml;
        int code = m_cursor->openCursor();
        if (code == 0) code = m_cursor->fetchXml(xml);
        if (code != 0) {
            keepError(code, errorText);
            m_cursor->closeCursor();
            return -1;
        }
        if ((code = m_cursor->closeCursor()) != 0) {
            keepError(code, errorText);
            return -1;
        }
        if (xml.empty()) return 0;
        if (!addDeclaration) result = xml;
        else result = (useVersion11 ? kDeclaration11 : kDeclaration10) + xml;
        return 0;
    }

    // Runs the procedure for a caller that fetches its rows through getCursor:
    // 0, or the database result with its text kept as above.
    int openCursor(std::string* errorText) {
        if (const int code = m_cursor->openCursor(); code != 0) {
            keepError(code, errorText);
            return code;
        }
        m_isOpen = true;
        return 0;
    }

    // Closes what openCursor opened: 0 when nothing is open, else the close's
    // result. A failed close is logged under the wrapper's name, its text kept
    // as above; the wrapper counts as closed either way.
    int closeCursor(std::string* errorText) {
        if (!m_isOpen) return 0;
        m_isOpen = false;
        const int code = m_cursor->closeCursor();
        if (code != 0) {
            keepError(code, errorText);
            EvDebug log;
            log.Debug(m_name, "Close Cursor on [%s] %s failed. Error [%s]", m_cursor->getTableName(), m_kind,
                      m_errorText.c_str());
        }
        return code;
    }

protected:
    CursorWrapper(const char* name, const char* kind, std::unique_ptr<Family> cursor)
        : m_cursor(std::move(cursor)), m_name(name), m_kind(kind) {}

private:
    static constexpr const char* kDeclaration10 = "<?xml version='1.0' encoding='utf-8' ?>";
    static constexpr const char* kDeclaration11 = "<?xml version='1.1' encoding='utf-8' ?>";

    void keepError(int code, std::string* errorText) {
        m_errorText = m_cursor->getErrorStr(code);
        if (errorText) *errorText = m_errorText;
    }

    std::unique_ptr<Family> m_cursor;
    bool m_isOpen = false;
    const char* m_name;  // the caller's constant text
    const char* m_kind;  // what the wrapped object is, for log lines
    std::string m_errorText;
};

template <class Family>
class SprocWrapper : public CursorWrapper<Family> {
public:
    SprocWrapper(const char* name, DBtran* tran)
        : CursorWrapper<Family>(name, "SProcedure", std::make_unique<Family>(tran)) {}
};
