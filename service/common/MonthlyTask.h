#pragma once
// A monthly task (period type 4) runs on the day of the month of its next
// event, from that day's start.
#include "Db/Tbl/archTask.h"

namespace amhx::common {

constexpr int kMonthlyTask = 4;

inline void anchorMonthlyTask(ArchTask_t& task) {
    if (task.periodType != kMonthlyTask) return;
    tagTIMESTAMP_STRUCT next = task.nextEvent.stamp;
    task.dayNumber = next.day;
    next.hour = next.minute = next.second = 0;
    task.nextEvent = next;
}

}  // namespace amhx::common
