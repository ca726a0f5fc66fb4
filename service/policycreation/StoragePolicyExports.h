#pragma once
// The functions through which the server's other components have the archive
// manager create and remove the storage policies the server sets up by
// itself. Each builds a service object of its own and runs every step in the
// caller's transaction when one is given, else each step in its own: nothing
// already done is undone when a later step fails.
#include <cstdint>

class DBtran;
struct ZKA_GetMangledDIPListReq_t;
struct ZKA_GetMangledDIPListResp_t;

// Bits of the options of zkaCreateStoragePolicy and zkaCreateArchGroup.
enum StoragePolicyCreationFlags : int32_t {
    kSpExcludeDiskLibraryFromER = 0x1,      // a disk library stays out of the disaster-recovery work
    kSpAssociateMediaAgentSubclient = 0x2,  // the media agent's default subclient of type 106 gets the last policy
    kSpNonDedup = 0x4,                      // policy named "NonDedup_<base>_(<drive pool>)"
    kSpGlobalDedup = 0x8,                   // a global dedup policy, then a policy that uses it
    kSpDependsOnGlobalDedup = 0x10,         // a policy that uses the global dedup policy of an earlier pass
    kSpStoragePool = 0x20,                  // a storage pool's policy, named after the base alone
    kSpTwoSubStores = 0x40,                 // with kSpStoragePool: two dedup sub-stores instead of one
};

// Creates the storage policies of a library just configured on a media agent
// (or of a storage pool), each with its primary copy, retention rule and data
// path, and looks after the disaster-recovery policy "HubrixDR" on the way.
// Returns the status of the last step it ran (0 on success). The store texts
// may be null (taken as empty); ignored is not read.
extern "C" int32_t zkaCreateStoragePolicy(uint64_t libraryId, const char* baseName, int32_t spareMediaGroupId,
                                          DBtran* tran, uint64_t ignored, int32_t drivePoolId, int32_t mediaType,
                                          int32_t recordingFormat, const char* mediaAgentName, const char* storePath,
                                          const char* storePath2, const char* storePath3, int32_t flags,
                                          bool configureDedup, bool drOnly);

// zkaCreateStoragePolicy without a deduplication store.
extern "C" int32_t zkaCreateArchGroup(uint64_t libraryId, const char* baseName, int32_t spareMediaGroupId,
                                      DBtran* tran, uint64_t ignored, int32_t drivePoolId, int32_t mediaType,
                                      int32_t recordingFormat, const char* mediaAgentName, int32_t flags, bool drOnly);

// Creates the analytics policy (type 4) with its primary copy when there is
// none: 0 also when one exists, else the failing step's status.
extern "C" int32_t zkaCreateAnalyticsPolicy(DBtran* tran);

// Deletes the analytics policy unless the catalogue objects (then 0 and
// nothing deleted): 0, the failing step's status, or 0x1000000A when no
// service object could be made.
extern "C" int32_t zkaDeleteAnalyticsPolicy(DBtran* tran);

// The active data interface pairs of the client named in req, into resp (the
// caller frees what it points to): the status of the listing, or 0x1000000A
// when no service object could be made.
extern "C" int32_t zkaGetMangledDIPList(ZKA_GetMangledDIPListReq_t* req, ZKA_GetMangledDIPListResp_t* resp);

// Whether the library stays out of the disaster-recovery work: a disk library
// (media type 10001) asked to by flag 0x1, an NDMP drive pool, or a library
// the media manager marks so. A failed read is no reason to exclude.
bool ExcludeFromER(int mediaType, int drivePoolId, int libraryId, int flags, DBtran* tran);
