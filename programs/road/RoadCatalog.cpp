/*
 * Prepares a catalogue database for backup and restore runs. openCatalog comes first: it points
 * the settings at the catalogue and its key files and makes missing pass-phrase files. prepareRun
 * then works in stages: the shared rows in one transaction, the key pair when the target is the
 * encrypted copy, and the run's jobs and stream reservations in a second transaction. The shared
 * rows have fixed ids, which the job rows refer to, so the stages cannot be swapped. Failures
 * travel up as nonzero codes with their text in error.
 */
#include "programs/road/RoadCatalog.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "catalog/values/MasterKeyPairAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBtran.h"
#include "platform/files/FXFile.h"
#include "platform/settings/Settings.h"

namespace road {
namespace {

using zk::db::DBRowValues;

// Limits the streams of a run and also sets how many media groups, volumes and stream rows
// putSharedRows lays down per copy, so a reservation finds its rows. Keep it below 100, or the
// group ids of consecutive copy ids would overlap.
constexpr int kMaxStreams = 64;
// These ids repeat the literals 41, 42 and 60 in the SQL of kSharedRows; change both together.
constexpr long long kMasterPool = 41, kDrivePool = 42;
constexpr long long kMedia = 60;
using archmgr::catalog::values::kPairAlreadySet;

// Media group and volume of stream s (from 1) of a copy.
long long mediaGroupOf(uint64_t copy, int s) { return static_cast<long long>(copy) * 100 + s; }
// Stream 3 of copy 11 has media group 1103 and volume 11103.
long long volumeOf(uint64_t copy, int s) { return 10000 + mediaGroupOf(copy, s); }

// The rows every run shares, each put in only when missing; the encrypted
// copy's cipher is set on every run.
const char* const kSharedRows[] = {
    "INSERT OR IGNORE INTO archGroup (id, name, defaultCopy, type) VALUES (10, 'road-plain', 11, 1),"
    " (12, 'road-encrypted', 13, 1)",
    "INSERT OR IGNORE INTO archGroupCopy (id, archGroupId, copy, name, isActive, type) VALUES"
    " (11, 10, 1, 'primary', 1, 1), (13, 12, 1, 'primary', 1, 1)",
    // AES with 256-bit keys, also in a catalogue of an earlier run: a copy that
    // does not encrypt gets no data keys.
    "UPDATE archGroupCopy SET encType = 3, encKeyLen = 256 WHERE id = 13",
    "INSERT OR IGNORE INTO simOperatingSystem (id, osFamily) VALUES (31, 1)",
    "INSERT OR IGNORE INTO MMHost (ClientId, Attribute) VALUES (20, 5)",
    "INSERT OR IGNORE INTO MMLibrary (LibraryId, AliasName, LibraryTypeId) VALUES (40, 'road-disk', 3)",
    "INSERT OR IGNORE INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (41, 'road-pool', 40)",
    "INSERT OR IGNORE INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId, ClientId) VALUES"
    " (42, 'road-drives', 10001, 41, 20)",
    "INSERT OR IGNORE INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, SpareGroupId) VALUES"
    " (43, 11, 42, 20, 1, 0), (47, 13, 42, 20, 1, 0)",
    "INSERT OR IGNORE INTO MMMountPath (MountPathId, MasterPoolId, MountPathName) VALUES (44, 41, '/srv/road')",
    "INSERT OR IGNORE INTO MMDevice (DeviceId, DeviceName, DeviceValue) VALUES (45, 'road-device', 9)",
    "INSERT OR IGNORE INTO MMMountPathToStorageDevice (MountPathId, DeviceAccessType, DeviceId) VALUES (44, 1, 45)",
    "INSERT OR IGNORE INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (60, 'road-disk-1', 10001)",
    "INSERT OR IGNORE INTO MMMediaLocation (MediaId, LibraryId, MountPathId, MediaKind) VALUES (60, 40, 44, 7)",
    "INSERT OR IGNORE INTO MMDrive (DriveId, DriveName, MediaId) VALUES (46, 'road-drive', 60)",
    "INSERT OR IGNORE INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName,"
    " dataArchGrpID, logArchGrpID) VALUES (50, 30, 33, 1, 1, 'road-plain', 10, 10),"
    " (51, 30, 33, 1, 1, 'road-encrypted', 12, 12)",
    "INSERT OR IGNORE INTO ArchEncKeyProvider (KeyProviderId, KeyProviderName, KeyProviderType, EncType,"
    " EncKeyLength, Properties) VALUES (1, 'builtin', 1, 3, 256, NULL)",
};

// The encryption settings of the client and of its encrypted subclient: AES with 256-bit keys.
const char* const kEncryptionProperties[][2] = {
    {"Encryption", "1"}, {"Encryption Type", "3"}, {"Encryption Key Length", "256"}};

// Random bytes as hex digits: a pass-phrase or password of the road's own.
std::string randomText(size_t bytes) {
    // Each byte gives two digits, high half first, so 16 random bytes become 32 characters.
    const ZkcBucket random = Zkc::getRand(bytes);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < random.getSize(); ++i) {
        text += kDigits[random.getData()[i] >> 4];
        text += kDigits[random.getData()[i] & 15];
    }
    return text;
}

// Returns the code it is given so that a caller can record the text and leave in one statement; 2
// is the code for failures that bring none of their own.
int fail(std::string& error, const std::string& what, const std::string& detail, int code = 2) {
    error = what + ": " + detail;
    return code;
}

// The road's own rows are its set-up, not the library's work: the mutation pass
// leaves their text alone, as it does a test's own statements.
int exec(DBtran& tran, const std::string& sql, const DBRowValues& params, std::string& error) {
    const zk::db::mutation::TestsOwnSql own;
    std::string detail;
    const int rc = zk::db::execStatement(&tran, sql, params, &detail);
    // Both 0 and 100 count as success and reach the caller as 0. Any other code is handed on
    // unchanged, with the statement itself as the start of the error text.
    if (rc != 0 && rc != 100) return fail(error, sql, detail, rc);
    return 0;
}

// Adds one to the highest id in use, so 7 gives 8; a query without a row gives 1. Nothing reserves
// the number until it is inserted, so the caller must do that in the same transaction.
long long nextId(DBtran& tran, const std::string& sql) {
    const zk::db::mutation::TestsOwnSql own;
    DBRowValues row;
    if (zk::db::queryOneRow(&tran, sql, {}, row) != 0 || row.empty()) return 1;
    return zk::db::asInt64(row[0]) + 1;
}

int putSharedRows(DBtran& tran, std::string& error) {
    std::string password;  // the network password keys and chunk keys travel under
    // A new password is enciphered on every run, but INSERT OR IGNORE drops it once clients 20 and
    // 30 exist, so the stored one stays. Rows put in together share it through ?1.
    if (ZKPassword::encrypt(randomText(16), password) != ZKPassword::kOk)
        return fail(error, "network password", "cannot encipher it");
    for (const char* sql : kSharedRows)
        if (int rc = exec(tran, sql, {}, error)) return rc;
    if (int rc = exec(tran,
                      "INSERT OR IGNORE INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId, "
                      "zkdPort, evmgrcPort, client_password) VALUES (20, 'road-ma', 'road-ma.local', 15, 31, 8400, "
                      "8401, ?1), (30, 'road-client', 'road-client.local', 15, 31, 8400, 8401, ?1)",
                      {password}, error))
        return rc;
    // The settings go to client 30 and to subclient 51, which belongs to the encrypted policy; the
    // plain subclient 50 gets none.
    for (const char* table : {"APP_ClientProp", "APP_SubClientProp"}) {
        // The std::string makes == compare characters; two plain pointers would be compared by
        // address.
        const std::string owner = table == std::string("APP_ClientProp") ? "30" : "51";
        for (const auto& [name, value] : kEncryptionProperties) {
            // A bound parameter cannot stand for a table name, so the table is joined into the
            // text; it and the owner come from constants of this function. NOT EXISTS avoids
            // duplicates without relying on a unique key, and a property already present keeps its
            // value.
            const int rc = exec(tran,
                                std::string("INSERT INTO ") + table +
                                    " (componentNameId, attrName, attrVal, modified) SELECT " + owner +
                                    ", ?1, ?2, 0 WHERE NOT EXISTS (SELECT 1 FROM " + table +
                                    " WHERE componentNameId = " + owner + " AND attrName = ?1)",
                                {std::string(name), std::string(value)}, error);
            if (rc) return rc;
        }
    }
    // Lays down all 64 streams for both copies, however few this run wants, so a later run with
    // more streams finds its rows ready. That is 2 x 64 x 3 = 384 statements per call, which add
    // nothing where the rows exist.
    for (uint64_t copy : {kPlain.copy, kEncrypted.copy}) {
        for (int s = 1; s <= kMaxStreams; ++s) {
            const long long group = mediaGroupOf(copy, s), volume = volumeOf(copy, s);
            const long long copyId = static_cast<long long>(copy);
            // The group goes in before the volume and the stream that name it. The archStream row
            // takes its policy id from archGroupCopy, so kSharedRows must have run before: without
            // the copy's row the SELECT yields nothing, and no stream is added.
            const std::pair<const char*, DBRowValues> rows[] = {
                {"INSERT OR IGNORE INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (?1, ?2)", {group, kDrivePool}},
                {"INSERT OR IGNORE INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (?1, "
                 "'road-' || ?1, ?2, ?3)",
                 {volume, kMedia, group}},
                {"INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) SELECT archGroupId, ?1, "
                 "?2, ?3 FROM archGroupCopy WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM archStream WHERE "
                 "archGroupCopyId = ?1 AND stream = ?2)",
                 {copyId, static_cast<long long>(s), group}},
            };
            for (const auto& [sql, values] : rows)
                if (int rc = exec(tran, sql, values, error)) return rc;
        }
    }
    return 0;
}

// The run's backup job with its reserved streams, and its restore job.
int putJobs(DBtran& tran, const Target& target, int streams, Jobs& jobs, std::string& error) {
    jobs.backupJob = static_cast<uint64_t>(nextId(tran, "SELECT MAX(jobId) FROM JMJobInfo"));
    // With 7 as the highest job id, the backup becomes 8 and the restore 9; one INSERT claims
    // both.
    jobs.restoreJob = jobs.backupJob + 1;
    const DBRowValues jobIds{static_cast<long long>(jobs.backupJob), static_cast<long long>(jobs.restoreJob)};
    if (int rc = exec(tran, "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (?1, 2, 4), (?2, 2, 5)", jobIds,
                      error))
        return rc;
    long long reservation = nextId(tran, "SELECT MAX(ReservationId) FROM MMResource");
    long long rcid = nextId(tran, "SELECT MAX(RCID) FROM MMResourceToJob");
    // Both ids are read once and then counted up with the stream: maxima of 4 and 9 give two
    // streams the pairs 5/10 and 6/11. This relies on the loop staying inside the transaction that
    // read them.
    for (int s = 1; s <= streams; ++s, ++reservation, ++rcid) {
        // Group and volume come from the same formulas as in putSharedRows, so the reservation
        // points at rows made there.
        const StreamSlot slot{static_cast<uint64_t>(rcid), static_cast<uint64_t>(mediaGroupOf(target.copy, s)),
                              static_cast<uint64_t>(volumeOf(target.copy, s))};
        const DBRowValues resource{reservation,
                                   static_cast<long long>(target.copy),
                                   static_cast<long long>(s),
                                   static_cast<long long>(slot.volumeId),
                                   kMedia,
                                   static_cast<long long>(kMediaAgent),
                                   kDrivePool,
                                   kMasterPool,
                                   static_cast<long long>(slot.mediaGroupId)};
        const DBRowValues toJob{reservation, static_cast<long long>(jobs.backupJob), rcid,
                                static_cast<long long>(kClientToken)};
        if (int rc = exec(tran,
                          "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, ClientId, "
                          "DrivePoolId, MasterPoolId, MediaGroupId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                          resource, error))
            return rc;
        if (int rc = exec(tran,
                          "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES "
                          "(?1, ?2, 0, ?3, ?4)",
                          toJob, error))
            return rc;
        // Added in stream order and only after both rows are in, so streams[s - 1] is the slot of
        // stream s.
        jobs.streams.push_back(slot);
    }
    return 0;
}

// Runs step in a transaction of its own, rolled back when it fails.
template <class Step>
int inTransaction(std::string& error, Step step) {
    DBtran tran;
    if (int rc = tran.startTran()) return fail(error, "catalogue", tran.getErrorStr(rc), rc);
    // The step must fill error itself, as only its code is handed on after the rollback.
    if (int rc = step(tran)) {
        tran.rollbackTran();
        return rc;
    }
    if (int rc = tran.commitTran()) return fail(error, "catalogue commit", tran.getErrorStr(rc), rc);
    return 0;
}

// The encrypted copy's key pair, made once through the library: the key
// provider reads its own row on a connection of its own, so the shared rows
// are committed first. A pair another process made meanwhile is as good.
int givePair(uint64_t copy, std::string& error) {
    ArchiveManagerHX library(nullptr);
    const unsigned rc = library.setRsaPairForCopy(static_cast<int>(copy), "builtin", nullptr);
    // The already-set answer counts as success because prepareRun calls this on every encrypted
    // run, not just the first.
    if (rc != 0 && rc != static_cast<unsigned>(kPairAlreadySet))
        return fail(error, "key pair of the encrypted copy", "refused", static_cast<int>(rc));
    return 0;
}

}  // namespace

int openCatalog(const std::string& catalogPath, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An absolute path keeps the settings valid if the working directory changes later, and gives
    // a bare file name a parent folder.
    const fs::path catalog = fs::absolute(catalogPath, ec);
    const fs::path folder = catalog.parent_path();
    // For /data/road.db the keys go to /data/road-keys and the history to /data/road-history.db,
    // so catalogues with different stems can share a folder.
    const fs::path keys = folder / (catalog.stem().string() + "-keys");
    for (const fs::path& made : {folder, keys}) {
        fs::create_directories(made, ec);
        // Success is judged by ec, because create_directories returns false for a folder that
        // already exists.
        if (ec) return fail(error, "cannot make the folder " + made.string(), ec.message());
    }
    ::chmod(keys.c_str(), 0700);
    zk::settings::set("Database", "CATALOG_PATH", catalog.string());
    zk::settings::set("Database", "HISTORY_PATH", (folder / (catalog.stem().string() + "-history.db")).string());
    // This file is only named here; the loop below makes the two pass-phrase files.
    zk::settings::set("Security", "PASSWORD_KEY_FILE", (keys / "password.key").string());
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", (keys / "builtin-passphrase.key").string());
    zk::settings::set("Security", "SYNTHFULL_PASSPHRASE_FILE", (keys / "synthfull-passphrase.key").string());
    for (const char* name : {"builtin-passphrase.key", "synthfull-passphrase.key"}) {
        const fs::path file = keys / name;
        // A file from an earlier run is kept, as a new one would change the pass-phrase under a
        // catalogue already in use.
        if (fs::exists(file)) continue;
        // A second process may make it at the same time: the file that exists afterwards counts.
        const FXFile::WriteResult written = FXFile::WritePrivate(file.string(), randomText(16) + "\n");
        if (!fs::exists(file))
            return fail(error, "cannot write the key file " + file.string(), std::strerror(written.error));
    }
    return 0;
}

int prepareRun(const Target& target, int streams, Jobs& jobs, std::string& error) {
    // Checked before anything is written: 0 or 65 streams return 2 and leave jobs as it was.
    if (streams < 1 || streams > kMaxStreams)
        return fail(error, "streams", "between 1 and " + std::to_string(kMaxStreams));
    // putJobs appends its slots, so a reused object would otherwise keep those of the run before.
    jobs = {};
    if (int rc = inTransaction(error, [&](DBtran& tran) { return putSharedRows(tran, error); })) return rc;
    if (target.copy == kEncrypted.copy)
        if (int rc = givePair(target.copy, error)) return rc;
    // If a reservation fails, the job rows are rolled back with it, while the shared rows and the
    // key pair stay for the next run. jobs may then hold ids that were never committed, so use it
    // only after a return of 0.
    return inTransaction(error, [&](DBtran& tran) { return putJobs(tran, target, streams, jobs, error); });
}

}  // namespace road
