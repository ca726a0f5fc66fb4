#pragma once
// The archive manager's database interface of the platform. Ours answers the
// core media agent question and the mangled pair list as a test sets them: by
// default no client is a core media agent and no client has a pair.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DBtran;

class ArMgrDBInterface {
public:
    // Whether the client moves a job's data to the library itself (a core
    // media agent writing only to a cloud library): 0 with isCoreMA set; the
    // second answer says whether the library is such a cloud library.
    // Non-zero when it cannot tell.
    static int isCoreMAOverrideApplicable(unsigned long clientId, long long jobId, unsigned long libraryId,
                                          bool& isCoreMA, bool& cloudLibraryOnly);
    // The active data interface pairs of a client as mangled host names (its
    // own side first) and the status of the answer: 0, or non-zero when the
    // pairs cannot be told (the pairs then hold what was found).
    int getMangledDIPList(long long jobId, const char* srcClientName,
                          std::vector<std::pair<std::string, std::string>>& pairs, uint64_t& status);
    // Marks a job bad on a copy: disabled bit 64 of its data statistics rows
    // there, on tran (null: a write of its own). 0, also when the job has no
    // row on the copy, or the database code. The last argument is not read.
    int markJobBadOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran, int);
    // Withholds a job from a copy: disabled bit 1 of its data statistics rows
    // there, on tran (null: a write of its own). 0, also when the job has no
    // row on the copy, or the database code. The last two arguments select
    // nothing here; they are kept for tests (lastDisallowArguments).
    int disallowJobForCopy(int jobId, int quadrelId, int copyId, DBtran* tran, bool, int);
};

namespace zk::clients {

// What isCoreMAOverrideApplicable answers from now on, and how often it was
// asked; reset gives the default answer (0, not a core media agent).
void setCoreMAOverrideAnswer(int result, bool isCoreMA);
int coreMAOverrideQuestions();
void resetCoreMAOverride();
// What getMangledDIPList answers from now on; reset gives the default (0, no
// pair, status 0).
void setMangledDIPListAnswer(int result, uint64_t status, std::vector<std::pair<std::string, std::string>> pairs);
void resetMangledDIPListAnswer();
// The bool and int of the last disallowJobForCopy (false and -1 before any).
struct DisallowArguments {
    bool flag = false;
    int kind = -1;
};
DisallowArguments lastDisallowArguments();

}  // namespace zk::clients
