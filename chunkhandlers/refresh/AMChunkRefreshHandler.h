#pragma once
// The chunk handler of media refresh jobs. A copy with media refresh enabled
// has a hidden transitive copy (copy type 5, its source the copy) that
// receives the data of the copy's media due for refreshing: the handler has
// the catalogue qualify those media, adds their archive-file copies to the
// transitive copy, and builds the job's work list from the source copy to the
// transitive copy. Stream readers then copy the chunks exactly as in an
// auxiliary copy (the replication handler's readers, hand-out, reports and
// progress serve the work list unchanged); at the end of an attempt the
// refreshed chunks and the lent active volumes are moved back.
//
// The handler keeps its copies, deployment order and job status in the
// replication handler's members; the replication handler's own settings stay
// as constructed, and its periodic pick-up of new backup data never runs here.
#include <list>
#include <string>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

class AMChunkRefreshHandler : public AMChunkReplicateHandler {
public:
    AMChunkRefreshHandler();
    ~AMChunkRefreshHandler() override;
    // Copies the abstract handler's part, the copies, the deployment order and the job status.
    AMChunkRefreshHandler& operator=(const AMChunkRefreshHandler& other);

    // --- The interface that differs from the replication handler's.
    bool initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt) override;
    void updateOnAttemptEnd(ZKJobStatus attemptStatus, long when) override;
    bool checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) override;
    int getJobStatus() override { return m_jobStatus; }
    bool getJobParameters(int jobId) override;

    // --- Media refresh steps: each true on success.
    // Has the catalogue mark the media due for refreshing: of the job's
    // source copy, or of every media-refresh copy of the policy for copy 0.
    bool qualifyMediaForRefreshing(int archGroupId, int copyId);
    // Adds the archive-file copies of the qualified media to each transitive
    // copy of the list and reports the media skipped (events, pending reason).
    bool populateToBeRefreshedArchFiles(std::list<int>& copies, bool repopulating);
    // The work list of the job's transitive copy, or of each copy of the list.
    bool setChunksToRefresh(std::list<int>& copies, bool resetPartialChunks, bool newBackupJobsOnly);
    bool setChunksToRefreshByStream(int destCopyId, int destStream, int srcStream, bool resetPartialChunks,
                                    bool newBackupJobsOnly);
    // Lends the source copies' active media to the transitive copies for the attempt.
    bool moveActiveMediaToTargetCopy(int archGroupId, int copyId);
    // Moves the copied chunks of every copy to it and reports the refreshed media by barcode.
    bool moveRefreshedChunks();
    // Gives the lent active volumes back to their source copies.
    bool moveBackActiveVolumes(int archGroupId, int copyId);
    // Refreshed chunks moved, archive-file copies added again and the work list rebuilt.
    bool repopulate(bool resetPartialChunks, bool newBackupJobsOnly);

private:
    // The transitive copies of the map (copy type 5), ascending.
    std::list<int> transitiveCopies() const;
    // The job's copy replaced by its transitive copy (archCopyMediaRefreshProp).
    bool readTargetCopy(const std::string& tag, int jobId);
    // The copies from archGetMediaRefreshCopyProperties into the map.
    bool readRefreshCopies(const std::string& tag, int jobId);
    // The archive-file copies of one transitive copy: false when the
    // catalogue could not compute the media dependency or prune aged data.
    bool addArchFileCopies(int transitiveCopyId, int srcCopyId);
};
