#pragma once
// A catalogue procedure or cursor whose result is one XML document, owned by
// the wrapper: bind its inputs through getCursor, then read the document with
// getXMLFromCursor. SprocWrapper makes the procedure on a transaction (null:
// none).
#include <memory>
#include <string>

class DBtran;

template <class Family>
class CursorWrapper {
public:
    CursorWrapper(const CursorWrapper&) = delete;
    CursorWrapper& operator=(const CursorWrapper&) = delete;
    virtual ~CursorWrapper() = default;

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

protected:
    CursorWrapper(const char* name, std::unique_ptr<Family> cursor) : m_cursor(std::move(cursor)), m_name(name) {}

private:
    static constexpr const char* kDeclaration10 = "<?xml version='1.0' encoding='utf-8' ?>";
    static constexpr const char* kDeclaration11 = "<?xml version='1.1' encoding='utf-8' ?>";

    void keepError(int code, std::string* errorText) {
        m_errorText = m_cursor->getErrorStr(code);
        if (errorText) *errorText = m_errorText;
    }

    std::unique_ptr<Family> m_cursor;
    const char* m_name;  // the caller's constant text
    std::string m_errorText;
};

template <class Family>
class SprocWrapper : public CursorWrapper<Family> {
public:
    SprocWrapper(const char* name, DBtran* tran)
        : CursorWrapper<Family>(name, std::make_unique<Family>(tran)) {}
};
