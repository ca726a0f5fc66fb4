#pragma once
// The archive manager's database interface of the platform. Ours answers the
// core media agent question as a test sets it: by default no client is a core
// media agent.
class ArMgrDBInterface {
public:
    // Whether the client moves a job's data to the library itself (a core
    // media agent writing only to a cloud library): 0 with isCoreMA set; the
    // second answer says whether the library is such a cloud library.
    // Non-zero when it cannot tell.
    static int isCoreMAOverrideApplicable(unsigned long clientId, long long jobId, unsigned long libraryId,
                                          bool& isCoreMA, bool& cloudLibraryOnly);
};

namespace zk::clients {

// What isCoreMAOverrideApplicable answers from now on, and how often it was
// asked; reset gives the default answer (0, not a core media agent).
void setCoreMAOverrideAnswer(int result, bool isCoreMA);
int coreMAOverrideQuestions();
void resetCoreMAOverride();

}  // namespace zk::clients
