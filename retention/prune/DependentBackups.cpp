// The jobs that go with a backup on a copy, the list pruning and bad marks of
// auxiliary copies walk: the job's cycle narrowed by the job's application
// type and backup level. For some types the list is the job and the jobs that
// depend on it, for others the job alone, or the job and the jobs after it in
// its cycle, or the whole cycle. Read outside any transaction.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Db/Proc/SqlFindDependentJobs.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "platform/log/EvDebug.h"
#include "retention/prune/BackupCycleRows.h"
#include "retention/prune/BackupCycles.h"

namespace amhx::retention {
namespace {

constexpr int kJobNotFound = -1;
constexpr uint64_t kRetainedCycle = 10;
constexpr int kCycleEndingFileType = 34;  // an archive file that lets a job keep its whole cycle

enum class Rule {
    Dependents,        // the job, then the jobs that depend on it and started later
    KeptCycleOrJob,    // the whole cycle when the job ends it with a cycle-ending file; else the job alone
    JobAlone,
    LevelTailNoWhole,  // by level: the job and every later job; the job alone at level 512
    LevelTailWhole,    // as above, but the whole cycle for levels other than 2, 4 and 512
    LevelJobWhole,     // the job alone at levels 2, 4 and 512; the whole cycle for others
};

struct TypeRule {
    Rule rule;
    std::vector<uint64_t> appTypes;
};

const TypeRule kTypeRules[] = {
    {Rule::Dependents, {4, 16, 70, 81}},
    {Rule::KeptCycleOrJob, {45, 56, 57, 82}},
    {Rule::JobAlone, {58, 66, 67, 68, 73, 83, 89, 90}},
    {Rule::LevelTailNoWhole, {2, 3, 5, 22, 23, 27, 31, 37, 61, 62, 79, 80, 103, 128}},
    {Rule::LevelTailWhole, {9, 15, 53, 65, 71, 75, 76, 106}},
};

Rule ruleOf(uint64_t appType) {
    for (const TypeRule& r : kTypeRules)
        if (std::find(r.appTypes.begin(), r.appTypes.end(), appType) != r.appTypes.end()) return r.rule;
    return Rule::LevelJobWhole;
}

// The asked job (with its ids as the catalogue's columns hold them), its cycle
// and the log of the call.
struct Narrowing {
    const GetFullCycleByJobArgs_t& args;
    std::array<int, 3> ids;  // job, deployment, copy
    GetFullCycleByJobRet_t& cycle;
    EvDebug& log;

    bool isJob(const BackupCycleJobListEl_t& el) const { return isCycleJob(el, args.jobId, args.quadrelId); }
    bool jobIsLast() const { return !cycle.jobs.empty() && isJob(cycle.jobs.back()); }
    void keepJobAlone() {
        cycle.jobs.remove_if([this](const BackupCycleJobListEl_t& el) { return !isJob(el); });
    }
};

// The job alone; the last-full-cycle flag stays only when the job ends the cycle.
int jobAlone(Narrowing& n) {
    if (n.cycle.lastFullCycle && !n.jobIsLast()) n.cycle.lastFullCycle = false;
    n.keepJobAlone();
    return 0;
}

// By the job's level (its first element): the job with the jobs after it, the
// job alone, or the whole cycle unchanged; -1 when the job has no element.
int byLevel(Narrowing& n, Rule rule) {
    constexpr int64_t kLevelAlone = 512;
    constexpr int64_t kLevelIncremental = 2;
    constexpr int64_t kLevelDifferential = 4;
    auto& jobs = n.cycle.jobs;
    const auto job = std::find_if(jobs.begin(), jobs.end(), [&n](const auto& el) { return n.isJob(el); });
    if (job == jobs.end()) return kJobNotFound;
    bool keepTail = rule != Rule::LevelJobWhole;
    if (job->backupLevel == kLevelAlone)
        keepTail = false;
    else if (job->backupLevel != kLevelIncremental && job->backupLevel != kLevelDifferential &&
             rule != Rule::LevelTailNoWhole)
        return 0;
    jobs.erase(jobs.begin(), job);
    if (!keepTail) jobs.erase(std::next(jobs.begin()), jobs.end());
    return 0;
}

// The job, then the jobs that depend on it and started after it, in the
// procedure's order: 0, or the failed fetch's code (the jobs appended stay).
int appendDependentJobs(Narrowing& n) {
    int64_t jobStart = 0;
    for (const auto& el : n.cycle.jobs)
        if (n.isJob(el)) jobStart = el.startDate;
    n.keepJobAlone();
    SqlFindDependentJobs proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(n.ids[0], n.ids[1], n.ids[2]);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        BackupCycleJobListEl_t el = cycleElement(*proc.getDataPtr());
        if (el.startDate > jobStart && !n.isJob(el)) n.cycle.jobs.push_back(el);
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    n.log.Debug("", "ArMgrHX::getDependentBackups(): Error retrieving dependent SQL backup jobs with jobId [%lu] "
                    "quadrelId [%lu]: %s", static_cast<unsigned long>(n.args.jobId),
                static_cast<unsigned long>(n.args.quadrelId), proc.getErrorStr(rc));
    return rc;
}

// Whether the job has an archive file that lets it keep its whole cycle: 0
// with the answer, or -1 when the count failed.
int hasCycleEndingFile(const Narrowing& n, bool& has) {
    ArchFile files(nullptr);
    files.setIsolationType(amhx::kIsolationNoTran);
    files.setWhere("quadrelId = %d AND jobId = %d AND fileType = %d", n.ids[1], n.ids[0], kCycleEndingFileType);
    int rc = zk::db::DB_OK;
    const int count = files.getRowsInTable(&rc, true);
    if (rc != zk::db::DB_OK) {
        n.log.Debug("", "Error getting number of archive files for job [%lu] quadrelId [%lu] fileType [%d]: %s",
                    static_cast<unsigned long>(n.args.jobId), static_cast<unsigned long>(n.args.quadrelId),
                    kCycleEndingFileType, files.getErrorStr(rc));
        return kJobNotFound;
    }
    has = count >= 1;
    return 0;
}

// The whole cycle when the job ends a cycle of two or more and has a
// cycle-ending file; the job alone otherwise. -1 (whole cycle) when the count failed.
int keptCycleOrJob(Narrowing& n) {
    if (n.cycle.jobs.size() >= 2 && n.jobIsLast()) {
        bool has = false;
        if (hasCycleEndingFile(n, has) != 0) return kJobNotFound;
        if (has) return 0;
    }
    return jobAlone(n);
}

}  // namespace

int getDependentBackups(EvDebug& log, const GetFullCycleByJobArgs_t& args, GetFullCycleByJobRet_t* cycle) {
    // An id wider than the catalogue's columns names no job, never the job of its low half.
    const auto ids = amhx::columns32(args.jobId, args.quadrelId, args.copyId);
    if (!ids) {
        log.Debug("", "ArMgrHX::getDependentBackups(): jobId [%lu] quadrelId [%lu] copyId [%lu] is not found. "
                      "Something is wrong.", static_cast<unsigned long>(args.jobId),
                  static_cast<unsigned long>(args.quadrelId), static_cast<unsigned long>(args.copyId));
        return kJobNotFound;
    }
    const int rc = args.cycleType == kRetainedCycle ? getDependentCycleByJob(log, args, cycle)
                                                    : getFullCycleByJob(log, (*ids)[0], (*ids)[1], (*ids)[2], cycle);
    if (rc != 0) return rc;

    Narrowing n{args, *ids, *cycle, log};
    switch (const Rule rule = ruleOf(cycle->appTypeId)) {
        case Rule::Dependents: return appendDependentJobs(n);
        case Rule::KeptCycleOrJob: return keptCycleOrJob(n);
        case Rule::JobAlone: return jobAlone(n);
        default: return byLevel(n, rule);
    }
}

}  // namespace amhx::retention
