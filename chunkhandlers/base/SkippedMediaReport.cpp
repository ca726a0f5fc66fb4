#include "chunkhandlers/base/SkippedMediaReport.h"

#include "platform/log/EvEvent.h"
#include "platform/log/EvMessageContainer.h"

namespace {

constexpr int kSkippedMediaEvent = 0x20000109;
constexpr size_t kNamesPerEvent = 10;
constexpr const char* kSkippedMediaMessage =
    "Some media have been skipped from being refreshed. Please check events for more information.";

// A reason for skipping a medium, in the order the lists are reported.
struct SkipReason {
    int code;
    const char* text;
    const char* sentence;  // appended to the names of an event
    bool setsMessage;      // a skipped medium of this reason becomes the pending reason
};

constexpr std::array<SkipReason, 4> kReasons{{
    {-3, "Either the picked or its dependent media is bad.",
     " media are skipped from being refreshed since either they or their dependent media are bad.", true},
    {-2, "Additional media required.", " media are skipped from being refreshed since they require additional media.",
     true},
    {-4, "Either the picked or its dependent media is not full.",
     " media are skipped from being refreshed since either they or their dependent media are not full.", false},
    {-6, "Either the picked or its dependent media is exported.",
     " media are skipped from being refreshed since they or their dependent media are exported.", true},
}};

int reasonIndex(int code) {
    for (size_t i = 0; i < kReasons.size(); ++i)
        if (kReasons[i].code == code) return static_cast<int>(i);
    return -1;
}

void raise(EvEvent& event, long long jobId, const std::string& names, const char* sentence) {
    const std::string text = names + sentence;
    event << text.c_str();
    event.MajorEvent(kSkippedMediaEvent, jobId, 0);
}

}  // namespace

const char* SkippedMediaReport::reasonText(int reasonCode) {
    const int index = reasonIndex(reasonCode);
    return index < 0 ? "Unknown Reason" : kReasons[index].text;
}

void SkippedMediaReport::add(int reasonCode, const std::string& mediaName) {
    const int index = reasonIndex(reasonCode);
    if (index >= 0 && !mediaName.empty()) m_names[index].push_back(mediaName);
}

void SkippedMediaReport::report(EvEvent& event, long long jobId, EvMessageContainer& container) const {
    bool setsMessage = false;
    for (size_t i = 0; i < kReasons.size(); ++i) {
        const std::vector<std::string>& names = m_names[i];
        std::string text;
        for (size_t n = 0; n < names.size(); ++n) {
            if (!text.empty()) text += ",";
            text += names[n];
            if ((n + 1) % kNamesPerEvent == 0) {
                raise(event, jobId, text, kReasons[i].sentence);
                text.clear();
            }
        }
        if (!text.empty()) raise(event, jobId, text, kReasons[i].sentence);
        if (!names.empty() && kReasons[i].setsMessage) setsMessage = true;
    }
    if (!setsMessage) return;
    container.SetMessageID(kSkippedMediaEvent, true);
    container << kSkippedMediaMessage;
}
