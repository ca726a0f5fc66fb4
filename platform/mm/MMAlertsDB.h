#pragma once
// The media manager's operator alerts: the fields of one alert are set, then
// the alert is sent. Each setter marks its field in the alert's mask of set
// fields, which tells the alert system which fields the alert carries. The
// stand-in writes the alert to the media-management log; the alert system
// that notifies operators stands outside the library.
#include <cstdint>
#include <string>

class MMDebug;

class MMAlertsDB {
public:
    // Bits of the mask of set fields.
    static constexpr uint64_t kLibraryIdSet = 0x1;
    static constexpr uint64_t kMediaIdSet = 0x100;
    static constexpr uint64_t kExportLocationIdSet = 0x200;
    static constexpr uint64_t kMediaLabelSet = 0x20000;
    static constexpr uint64_t kMessageIdSet = 0x40000;

    explicit MMAlertsDB(MMDebug& debug) : m_debug(debug) {}

    void SetLibraryId(int libraryId);
    void SetMediaId(int mediaId);
    void SetExportLocationId(int exportLocationId);
    void SetMediaLabel(const char* mediaLabel);  // null: an empty label
    void SetMessageId(int messageId);
    // Whether the alert clears the condition an earlier alert raised.
    void ClearCondition(bool clear) { m_clearCondition = clear; }

    uint64_t setFields() const { return m_setFields; }
    int libraryId() const { return m_libraryId; }
    int mediaId() const { return m_mediaId; }
    int exportLocationId() const { return m_exportLocationId; }
    const std::string& mediaLabel() const { return m_mediaLabel; }
    int messageId() const { return m_messageId; }
    bool clearsCondition() const { return m_clearCondition; }

    // Sends the alert of the given type and category: 0.
    int SendAlert(int alertType, int alertCategory, int option, bool immediate);

private:
    MMDebug& m_debug;
    uint64_t m_setFields = 0;
    int32_t m_libraryId = 0;
    int32_t m_mediaId = 0;
    int32_t m_exportLocationId = 0;
    std::string m_mediaLabel;
    int32_t m_messageId = 0;
    bool m_clearCondition = false;
};
