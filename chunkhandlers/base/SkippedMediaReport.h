#pragma once
// The media that a media refresh population skipped, by reason, reported to
// the operator as major events of at most ten names each, and as the job's
// pending reason when a medium was bad, needed additional media or was
// exported (media that are only not full raise their events alone).
#include <array>
#include <string>
#include <vector>

class EvEvent;
class EvMessageContainer;

class SkippedMediaReport {
public:
    // The reason text of a skipped medium's code ("Unknown Reason" for an unlisted one).
    static const char* reasonText(int reasonCode);
    // Notes a skipped medium; one without a name, or with an unlisted reason, is named nowhere.
    void add(int reasonCode, const std::string& mediaName);
    // Raises the events of every list (bad, additional, not full, exported) and sets the pending reason.
    void report(EvEvent& event, long long jobId, EvMessageContainer& container) const;

private:
    std::array<std::vector<std::string>, 4> m_names;  // by reason, in report order
};
