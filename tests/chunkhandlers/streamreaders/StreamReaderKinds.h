#pragma once
// The handler kinds whose stream readers one reader code serves, for the
// typed tests of that code. Each kind is the fixture of its own reader tests
// with what sets it apart given as data (its job, reader kind, copies, work
// table and procedures) and the few set-up steps the typed tests take, done
// through its kit.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "Db/Proc/AMChunkRecoverDDBGetReaders.h"
#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "Db/Proc/AMChunkSynFullGetReaders.h"
#include "Db/Proc/AMChunkVerifyGetReaders.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/ZKDBFamilyDesc.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/chunkhandlers/sfreaders/SFReadersKit.h"
#include "tests/chunkhandlers/verifyreaders/VerifyReadersKit.h"

namespace streamreadertest {

using zk::db::DBRowValues;
using Readers = std::map<int, AMStreamReaderInfo>;

// Replication creates its readers without a transaction of its own (the
// procedure is told of a trial), so it has no handler name in that failure's
// line.
class Replication : public replicatetest::ReadersTest {
public:
    using Handler = replicatetest::ReaderHandler;
    static constexpr const char* kName = "Replication";
    static constexpr int kJob = replicatetest::kAuxCopyJob;
    static constexpr int kReaderKind = 37;
    static constexpr int kSourceCopy = replicatetest::kPrimary, kOtherSourceCopy = 13;
    // The destination copies a reader writes (0: none, the kind's readers only read).
    static constexpr int kDestCopy = replicatetest::kDestCopy, kSecondDestCopy = 12;
    // The readers a look-up for the other source copy finds: the copy
    // filter names a destination copy where readers have them.
    static constexpr const char* kReadersOfOtherSourceCopy = "";
    static constexpr bool kReadsMaxMultiplex = true;
    static constexpr const char* kWorkTable = "ArchChunkToReplicate";
    static constexpr const char* kCreateProcedure = "AMChunkReplicateCreateNewReaders";
    static constexpr const ZKDBFamilyDesc& kReadersFamily = zkfam::AMChunkReplicateGetReaders_family;
    // The name the look-up's failure line gives its procedure.
    static constexpr const char* kReadersProcedureInErrors = "AMChunkReplicateGetUninitializedReaders";
    static constexpr const char* kRemoveProcedure = "AMChunkReplicateRemoveUnreservedReaders";
    static constexpr const char* kAvailableProcedure = "archChunkToReplicateIsReaderAvailableForReservation";
    // The job phases to create readers in: those with a creating procedure of their own.
    static constexpr int kCreationPhases[] = {0};

    // The inputs the creating procedure gets for the readers wanted, in a trial or not.
    static DBRowValues createInputs(int wanted, bool trial) {
        return {(long long)kJob, std::string(), 0LL, 0LL, (long long)wanted, trial ? 1LL : 0LL};
    }

protected:
    Replication() {
        copy(kOtherSourceCopy, replicatetest::kSyncCopy, replicatetest::kPrimary);
        copy(kSecondDestCopy, replicatetest::kSyncCopy, replicatetest::kPrimary);
    }
    void enterPhase(int) {}
    // An auxiliary copy's destination has its work from one source copy: the
    // other source copy feeds the second destination.
    void addWork(long long chunk, int segment, int status = 0, int reader = 0, int copy = kSourceCopy) {
        workRow(chunk, segment, status, reader, copy == kSourceCopy ? kDestCopy : kSecondDestCopy, copy);
    }
    void addReader(int id, int copy = kSourceCopy, int dest = kDestCopy) { readerRow(id, dest, copy); }
};

class SyntheticFull : public sftest::SFReadersTest {
public:
    using Handler = sftest::ReaderHandler;
    static constexpr const char* kName = "SyntheticFull";
    static constexpr int kJob = sftest::kSFJob;
    static constexpr int kReaderKind = 7;
    static constexpr int kSourceCopy = replicatetest::kPrimary, kOtherSourceCopy = sftest::kSecondSource;
    static constexpr int kDestCopy = sftest::kDestination, kSecondDestCopy = 21;
    static constexpr const char* kReadersOfOtherSourceCopy = "";
    static constexpr bool kReadsMaxMultiplex = false;
    static constexpr const char* kHandlerName = "AMChunkSFHandler";
    static constexpr const char* kWorkTable = "ArchChunkToReplicate";
    static constexpr const char* kCreateProcedure = "AMChunkSynFullCreateNewReaders";
    static constexpr const ZKDBFamilyDesc& kReadersFamily = zkfam::AMChunkSynFullGetReaders_family;
    static constexpr const char* kReadersProcedureInErrors = "AMChunkSynFullGetReaders";
    static constexpr const char* kRemoveProcedure = "AMChunkSynFullRemoveUnreservedReaders";
    static constexpr const char* kAvailableProcedure = "archChunkToSFIsReaderAvailableForReservation";
    static constexpr int kCreationPhases[] = {0};

    static DBRowValues createInputs(int wanted, bool) {
        return {(long long)kJob, std::string(), 0LL, 0LL, (long long)wanted};
    }

protected:
    SyntheticFull() { copy(kSecondDestCopy, replicatetest::kSyncCopy, replicatetest::kPrimary); }
    void enterPhase(int) {}
    void addWork(long long chunk, int segment, int status = 0, int reader = 0, int copy = kSourceCopy) {
        workRow(chunk, segment, copy, status, reader);
    }
    void addReader(int id, int copy = kSourceCopy, int dest = kDestCopy) { readerRow(id, copy, dest); }
};

class Verification : public verifytest::VerifyReadersTest {
public:
    using Handler = verifytest::ReaderHandler;
    static constexpr const char* kName = "Verification";
    static constexpr int kJob = verifytest::kVerifyJob;
    static constexpr int kReaderKind = 12;
    static constexpr int kSourceCopy = replicatetest::kPrimary, kOtherSourceCopy = verifytest::kOtherCopy;
    static constexpr int kDestCopy = 0, kSecondDestCopy = 0;
    static constexpr const char* kReadersOfOtherSourceCopy = "3";
    static constexpr bool kReadsMaxMultiplex = false;
    static constexpr const char* kHandlerName = "AMChunkVerifyHandler";
    static constexpr const char* kWorkTable = "archChunkToVerify2";
    static constexpr const char* kCreateProcedure = "AMChunkVerifyCreateNewReaders";
    static constexpr const ZKDBFamilyDesc& kReadersFamily = zkfam::AMChunkVerifyGetReaders_family;
    static constexpr const char* kReadersProcedureInErrors = "AMChunkVerifyGetUninitializedReaders";
    static constexpr const char* kRemoveProcedure = "AMChunkVerifyRemoveUnreservedReaders";
    static constexpr const char* kAvailableProcedure = "archChunkToVerify2IsReaderAvailableForReservation";
    // Phase 1 makes them through the stream procedure.
    static constexpr int kCreationPhases[] = {0, 1};

    static DBRowValues createInputs(int wanted, bool trial) {
        return {(long long)kJob, std::string(), 0LL, 0LL, (long long)wanted, trial ? 1LL : 0LL};
    }

protected:
    Verification() { verifyJob(0); }
    void enterPhase(int phase) { verifyJob(0, phase); }
    void addWork(long long chunk, int segment, int status = 0, int reader = 0, int copy = kSourceCopy) {
        workRow(chunk, segment, status, reader, copy);
    }
    void addReader(int id, int copy = kSourceCopy, int = kDestCopy) { readerRow(id, copy); }
};

class DedupDatabaseRecovery : public recovertest::RecoverReadersTest {
public:
    using Handler = recovertest::ReaderHandler;
    static constexpr const char* kName = "DedupDatabaseRecovery";
    static constexpr int kJob = recovertest::kRecoverJob;
    static constexpr int kReaderKind = 26;
    static constexpr int kSourceCopy = recovertest::kDedupCopy, kOtherSourceCopy = 21;
    static constexpr int kDestCopy = 0, kSecondDestCopy = 0;
    static constexpr const char* kReadersOfOtherSourceCopy = "3";
    static constexpr bool kReadsMaxMultiplex = false;
    static constexpr const char* kHandlerName = "AMChunkRecoverDDBHandler";
    static constexpr const char* kWorkTable = "archChunkToRecoverDDB";
    static constexpr const char* kCreateProcedure = "AMChunkRecoverDDBCreateNewReaders";
    static constexpr const ZKDBFamilyDesc& kReadersFamily = zkfam::AMChunkRecoverDDBGetReaders_family;
    static constexpr const char* kReadersProcedureInErrors = "AMChunkRecoverDDBGetReaders";
    static constexpr const char* kRemoveProcedure = "AMChunkRecoverDDBRemoveUnreservedReaders";
    static constexpr const char* kAvailableProcedure = "archChunkToRecoverDDBIsReaderAvailableForReservation";
    static constexpr int kCreationPhases[] = {0};

    static DBRowValues createInputs(int wanted, bool) { return {(long long)kJob, (long long)wanted}; }

protected:
    DedupDatabaseRecovery() { copy(kOtherSourceCopy, replicatetest::kSyncCopy, replicatetest::kPrimary); }
    void enterPhase(int) {}
    // Each chunk on a volume of its own: a reader takes a segment, whatever its volumes.
    void addWork(long long chunk, int segment, int status = 0, int reader = 0, int copy = kSourceCopy) {
        workRow(chunk, replicatetest::kVolume + (int)chunk, segment, status, reader, copy);
    }
    void addReader(int id, int copy = kSourceCopy, int = kDestCopy) { readerRow(id, copy); }
};

// Kinds by what they have: readers that write destination copies, a trial
// in a transaction of its own (rolled back), and one more reader possible
// exactly when a trial of one makes it.
using AllKinds = ::testing::Types<Replication, SyntheticFull, Verification, DedupDatabaseRecovery>;
using KindsWithDestinations = ::testing::Types<Replication, SyntheticFull>;
using KindsWithTrialTransactions = ::testing::Types<SyntheticFull, Verification, DedupDatabaseRecovery>;
using KindsWithTrialOfOne = ::testing::Types<SyntheticFull, DedupDatabaseRecovery>;

struct KindName {
    template <class Kind>
    static std::string GetName(int) {
        return Kind::kName;
    }
};

// The fixture of the typed tests: a kind, and what the tests read back the same way for every kind.
template <class Kind>
class StreamReaders : public Kind {
protected:
    // "reader:source copy" of the job's readers.
    std::string readers() const {
        return this->catalog.text(
            "SELECT group_concat(StreamReaderId || ':' || SrcCopyId) FROM (SELECT DISTINCT StreamReaderId, SrcCopyId "
            "FROM ArchJobStreamStatus WHERE JobId = " + std::to_string(Kind::kJob) + " ORDER BY 1, 2)");
    }
    // "reader:source copy" for the given readers of the kind's source copy.
    static std::string onSource(std::initializer_list<int> ids) {
        std::string text;
        for (int id : ids)
            text += (text.empty() ? "" : ",") + std::to_string(id) + ":" + std::to_string(Kind::kSourceCopy);
        return text;
    }
    // "chunk:status:reader" of the job's work rows.
    std::string workList() const {
        return this->catalog.text("SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM "
                                  "(SELECT * FROM " + std::string(Kind::kWorkTable) + " WHERE AdminJobId = " +
                                  std::to_string(Kind::kJob) + " ORDER BY ArchChunkId)");
    }
    // The work rows of the given chunks become those of another job, kJob + 1.
    void giveToAnotherJob(const std::string& chunks) {
        this->exec("UPDATE " + std::string(Kind::kWorkTable) + " SET AdminJobId = " + std::to_string(Kind::kJob + 1) +
                   " WHERE ArchChunkId IN (" + chunks + ")");
    }
    // An unreserved reader of another job, kJob + 1, on the kind's source copy.
    void anotherJobsReader(int readerId) {
        this->exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId)"
                   " VALUES (" + std::to_string(Kind::kJob + 1) + ", " + std::to_string(Kind::kSourceCopy) + ", " +
                   std::to_string(Kind::kDestCopy) + ", " + std::to_string(readerId) + ", 2)");
    }
    // The job's resource manager reserves a reader's streams.
    void reserve(int readerId, int srcRC, int destRC = 0) {
        this->reserveReader(readerId, srcRC, destRC, 0, 0, 0, Kind::kJob);
    }
    // A row of the kind's reader look-up: the named columns set, texts empty and numbers 0 otherwise.
    static DBRowValues readersRow(std::initializer_list<std::pair<const char*, zk::db::DBValue>> values) {
        const ZKDBFamilyDesc& family = Kind::kReadersFamily;
        DBRowValues row;
        for (int i = 0; i < family.columnCount; ++i) {
            const char letter = family.columns[i].letter;
            row.push_back(letter == 'u' || letter == 's' ? zk::db::DBValue(std::string()) : zk::db::DBValue(0LL));
            for (const auto& [name, value] : values)
                if (std::strcmp(name, family.columns[i].name) == 0) row.back() = value;
        }
        return row;
    }
    // Reader ids of a look-up's answer.
    static std::string ids(const Readers& readers) {
        std::string text;
        for (const auto& [id, reader] : readers) text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
};

}  // namespace streamreadertest
