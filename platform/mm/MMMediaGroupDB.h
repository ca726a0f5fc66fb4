#pragma once
// The media manager's reader of a copy's media groups.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

// One media group of a copy.
struct MMMediaGroup_t {
    int32_t mediaGroupId = 0;
    int32_t drivePoolId = 0;
};

class MMMediaGroupDB : public MMS2BaseError {
public:
    explicit MMMediaGroupDB(MMDebug&) {}

    // The media groups that the copy's streams write to, in stream order, as an
    // array of count records that DeleteList frees (null when count is 0): 0,
    // or the database's code (also the error state) with list null and count 0.
    int getListByCopyId(int copyId, MMMediaGroup_t*& list, int& count, DBtran* tran);
    static void DeleteList(MMMediaGroup_t*& list, const char* file, int line);

    // Marks the active media of the media group full for the job (the flag and
    // the transaction are not used): 0, or the failure's code with its text.
    // Ours records each mark instead of changing media records.
    int markActiveMediaFull(int mediaGroupId, bool, int markValue, long long jobId, DBtran*);

    // One mark as it was asked for.
    struct ActiveMediaMark {
        int mediaGroupId = 0;
        int markValue = 0;
        long long jobId = 0;
    };
    // Test hooks: the marks made since the last reset, and a failure of the
    // next mark with code and text.
    static std::vector<ActiveMediaMark> activeMediaMarks();
    static void resetActiveMediaMarks();
    static void failNextActiveMediaMark(int code, const std::string& text);
};
