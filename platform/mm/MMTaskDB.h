#pragma once
// The media manager's task queue: a task is a type and a text that the task
// runner hands back to the component that runs tasks of that type.
#include <string>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

class MMTaskDB : public MMS2BaseError {
public:
    explicit MMTaskDB(MMDebug& debug) : m_debug(debug) {}

    // Queues a task of taskType with its text; flags are kept with the task
    // for the runner (0 for none). On the caller's transaction when one is
    // given. The new task's id, or -1 with the error code set.
    int insertTask(int taskType, const std::string& text, int flags, DBtran* tran);

    // Test hook: the next insertTask fails with code and text.
    static void failNextInsert(int code, const std::string& text);

private:
    MMDebug& m_debug;
};
