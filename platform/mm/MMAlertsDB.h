#pragma once
// The media manager's operator alerts: the fields of one alert are set, then
// the alert is sent. The stand-in writes the alert to the media-management
// log; the alert system that notifies operators stands outside the library.
#include <cstdint>
#include <string>

class MMDebug;

class MMAlertsDB {
public:
    explicit MMAlertsDB(MMDebug& debug) : m_debug(debug) {}

    int32_t mediaId = 0;
    std::string mediaLabel;
    int32_t exportLocationId = 0;
    int32_t libraryId = 0;
    int32_t messageId = 0;
    bool clearCondition = false;

    // Sends the alert of the given type and category: 0.
    int SendAlert(int alertType, int alertCategory, int option, bool immediate);

private:
    MMDebug& m_debug;
};
