#pragma once
// The storage policies of a library just configured on a media agent: first
// the disaster-recovery work (the server's ER policy "HubrixDR", a secondary
// copy for it, the new library as a data path of its copies), then one or two
// library policies, each with its primary copy, retention rule, data path and
// dedup store or tie to a global dedup policy. Every step runs in the
// caller's transaction when one is given, else in its own; a failing step
// ends the creation with its status and the steps before it stay.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mm/MMDebug.h"
#include "service/policycreation/CopyCreationRecords.h"
#include "service/policycreation/PolicyRowRecords.h"

class ArchiveManagerHX;
class DBtran;
class EvDebug;

namespace amhx::policycreation {

// Magnetic disk as a media type and a recording format.
constexpr int kMagneticDisk = 10001;
// The tag of the creation's own log lines.
constexpr const char* kCreationTag = "zkaCreateArchGroup";

// The parameters of zkaCreateStoragePolicy that the creation reads.
struct LibraryPolicyRequest {
    int libraryId = 0;
    std::string baseName;
    int spareMediaGroupId = 0;
    DBtran* tran = nullptr;
    int drivePoolId = 0;
    int mediaType = 0;
    int recordingFormat = 0;
    std::string mediaAgentName;
    std::string storePath, storePath2, storePath3;
    int flags = 0;
    bool configureDedup = false;
    bool drOnly = false;
};

// The media agents of the drive pool's data paths and dedup store.
struct DrivePoolHosts {
    int dataPathMediaAgentId = 0;  // the NDMP host of an NDMP pool, else the pool's host
    int hostClientId = 0;
};

class LibraryPolicyCreation {
public:
    LibraryPolicyCreation(ArchiveManagerHX& hx, LibraryPolicyRequest request);
    // 0, or the status of the step that ended the creation.
    int run();

private:
    // What the ER policy of the disaster-recovery subclient lacks.
    struct ERPolicyState {
        int archGroupId = 0;  // 0 when the subclient has no ER policy
        bool noDefaultPath = false;
        int defaultCopyId = 0;
        std::vector<int> copiesWithoutPath;
        bool needsSecondaryCopy = false;
    };

    // The disaster-recovery work (ERPolicyWork.cpp).
    int runDisasterRecoveryWork();
    int checkMediaAgent();
    int readERPolicyState(ERPolicyState& state);
    int offerLibraryToERCopies(ERPolicyState& state);
    bool erCreationDisabled();
    int createERPolicy();
    int createERSecondaryCopy(int archGroupId);
    // The retention of an ER copy: its basic rule and its extended rules.
    struct ERRetention {
        int64_t fullCycles;
        int64_t days;
        struct Extended {
            int64_t days;
            int64_t kind;
        };
        std::vector<Extended> extended;
    };
    // The copy of the copy request with its retention and the library's data path.
    int createERCopy(CreateArchGroupCopyRet_t& copy, const ERRetention& retention);

    // The library policies (LibraryPolicyPasses.cpp).
    int runLibraryPasses();
    int runPass(int& passFlags, int& passes);
    bool dependentPoolPolicyWanted();
    void setLibraryPolicyRequest(const std::string& name, int passFlags);
    void setLibraryCopyRequest(int64_t archGroupId, int passFlags);
    int tieToGlobalDedupPolicy(int64_t copyId);
    int configureDedupStore(int64_t copyId, int hostClientId);

    // Steps of both (LibraryPolicyCreation.cpp).
    void setCopyTarget(int64_t archGroupId, const std::string& name, const std::string& description);
    int createCopy(CreateArchGroupCopyRet_t& created);
    // The media agents of the drive pool: 0, or the read's code after logging it.
    int readDrivePool(DrivePoolHosts& hosts);
    int addDataPath(int64_t copyId, const DrivePoolHosts& hosts);
    EvDebug& log();

    ArchiveManagerHX& m_hx;
    LibraryPolicyRequest m_req;
    bool m_hardwareCompression;
    MMDebug m_mmLog;
    // One policy and one copy request serve every step: a value set by an
    // earlier step stays until a later one sets that field again, and flag
    // bits accumulate.
    CreateArchGroupArgs_t m_policy;
    CreateArchGroupCopyArgs_t m_copy;
    int64_t m_globalDedupPolicyId = 0;
    int64_t m_lastPolicyId = 0;
    int m_subStoreCount = 1;
};

// Gives the media agent's default subclient of application type 106 the
// policy as its data and log policy when it has neither: 0 (also when there
// is no such subclient), else the read's or the update's code.
int associateMediaAgentSubclient(EvDebug& log, const std::string& mediaAgentName, int64_t archGroupId,
                                 DBtran* tran);

}  // namespace amhx::policycreation
