/*
 * Creates one system subclient on a client, or takes over the existing one, as a fixed chain of
 * steps in a single transaction. The steps find the file-system agent and its default backup set,
 * create the subclient, assign the policy, choose content options by operating system and join a
 * default schedule. A SystemSubclientKind supplies the texts, switches and optional extra steps
 * that tell one kind from another. Steps pass their findings on through members, so their order
 * matters: the agent type leads to the backup set, both lead to the subclient, and later steps
 * work through the subclient pointer. The first step that returns false ends the chain.
 */
#include "service/policycreation/SystemSubclientCreation.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <vector>

#include "Db/Proc/TM_AddEntityToTask.h"
#include "Db/Tbl/archGroup.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/BackupContent.h"
#include "platform/clients/ClientApplicationList.h"
#include "platform/clients/ZKApplicationType.h"
#include "platform/clients/ZKSimSystemOS.h"
#include "platform/db/DBResult.h"
#include "platform/log/LogLineFormat.h"

namespace amhx::policycreation {
namespace {

// Releases up to this one predate system subclients (9.0).
constexpr unsigned long kLastReleaseWithoutSystemSubclients = 13;
// Client versions above these get the shadow-copy service on Windows and
// block-level snapshots on Unix.
constexpr unsigned long kLastVersionWithoutVssService = 14;
// An exclusive bound: version 15 still goes without the snapshot option, version 16 gets it.
constexpr unsigned long kLastVersionWithoutUnixSnapshots = 15;
// A policy with this flag keeps its subclients from being assigned to it.
constexpr int kPolicyNotAssignable = 0x100;

// Operating systems that back up through shadow copies (W) and the Unix ones (U).
constexpr unsigned long kShadowCopySystems[] = {2,  3,  21, 24, 27, 34,  35,  39,  46,  48,  62,  63, 64,
                                                65, 66, 67, 93, 94, 200, 208, 209, 210, 211, 212, 213};
// No id stands in both lists, so a system is treated in one way at most. An id in neither, such as
// 84 or 99, gets no options and an empty content entry.
constexpr unsigned long kUnixSystems[] = {
    6,   7,   14,  15,  20,  22,  23,  25,  26,  28,  30,  33,  36,  38,  40,  42,  43,  44,  47,  49,  50,
    51,  52,  53,  54,  57,  58,  59,  60,  61,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
    80,  81,  82,  83,  85,  86,  87,  88,  89,  90,  91,  92,  95,  96,  97,  98,  100, 101, 102, 103, 104,
    105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 201, 202, 203, 204, 205, 206, 207};

// Takes the array by reference so that its size is deduced. The search is linear, so the lists
// need not be sorted.
template <size_t N>
bool inSet(const unsigned long (&set)[N], unsigned long osId) {
    return std::find(std::begin(set), std::end(set), osId) != std::end(set);
}

}  // namespace

// The service object, its log and the kind are kept by reference and must outlive this object.
// Nothing is read or written until run.
SystemSubclientCreation::SystemSubclientCreation(ArchiveManagerHX& hx, const SystemSubclientKind& kind, int clientId,
                                                 int archGroupId, DBtran* caller, int ddbBackupCopyId)
    : m_hx(hx),
      m_log(hx.log()),
      m_kind(kind),
      m_clientId(clientId),
      m_archGroupId(archGroupId),
      m_ddbBackupCopyId(ddbBackupCopyId),
      m_tran(caller) {}

// Returns false in every case, so a step can log its failure and end the chain in one return
// statement.
bool SystemSubclientCreation::failAt(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = zk::log::formatLine(format, args);
    va_end(args);
    m_log.Error(m_kind.tag, ":%s:%d: %s", file, line, text.c_str());
    return false;
}

// The own transaction is rolled back on every return but the commit, the
// early ones for old clients and missing agents or backup sets included.
int SystemSubclientCreation::run(int& subclientId) {
    if (const int rc = m_tran.start(); rc != zk::db::DB_OK) {
        m_log.Error(m_kind.tag, "Error to start transaction [%d, %s] ", rc, m_tran.errorText(rc));
        return -1;
    }
    // The result is settled before the rollback below, which is also reached after a successful
    // commit and does not change it.
    const int result = create(subclientId) ? 0 : -1;
    m_tran.rollback();
    return result;
}

// Runs the chain in order, with the kind's extra steps in between. The afterStart step runs before
// any subclient exists, so it must not call subclient() or subclientId(); from afterId on both can
// be used.
bool SystemSubclientCreation::create(int& subclientId) {
    bool old = false;
    if (!runStep(m_kind.afterStart) || !releaseIsOld(old)) return false;
    // An old client is a success without a subclient: run returns 0 and the caller's subclientId
    // keeps its former value.
    if (old) return true;
    if (!findFileSystemType() || !findDefaultBackupSet() || !createSubclient() || !runStep(m_kind.afterId) ||
        !setCommonSettings() || !runStep(m_kind.afterDescription) || !assignPolicy())
        return false;
    unsigned long catalogueOsId = 0;
    // The options come before the content because setContentOptions also prepares the entry that
    // updateContent writes.
    if (!readOperatingSystem(catalogueOsId) || !setContentOptions(catalogueOsId) || !runStep(m_kind.beforeContent) ||
        !updateContent())
        return false;
    // Handed out before the last steps, so a failure in the schedule, the mark or the commit
    // returns -1 with this id already set. Callers must go by the return value, not by the id.
    subclientId = this->subclientId();
    if (!joinDefaultSchedule() || !clearUninstalledMark()) return false;
    // Committing last keeps a creation in its own transaction whole: a failure in an earlier step
    // leaves nothing half made.
    if (const int rc = m_tran.commit(); rc != zk::db::DB_OK) {
        m_log.Error(m_kind.tag, "Error to commit transaction [%d, %s] ", rc, m_tran.errorText(rc));
        return false;
    }
    return true;
}

// The result only says whether the release could be read; the verdict is in old. Release 13 is
// old, release 14 is not.
bool SystemSubclientCreation::releaseIsOld(bool& old) {
    ZKClient client(kLocalDeployment, static_cast<unsigned long>(m_clientId));
    unsigned long release = 0;
    if (const int rc = client.getReleaseId(release, m_tran.get())) {
        m_log.Error(m_kind.tag, "Error to get the releaseId for clientId[%d] due to error[%d]", m_clientId, rc);
        return false;
    }
    old = release <= kLastReleaseWithoutSystemSubclients;
    if (old && m_kind.reportsOldClient)
        m_log.Debug(m_kind.tag,
                    "Client[%d] releaseID[%lu] less that 9.0 version release. Skipping DDB subclient creation.",
                    m_clientId, release);
    return true;
}

// Sets m_appTypeId, which the backup set lookup and the subclient's identity need. The first
// file-system type in the list wins if there are several.
bool SystemSubclientCreation::findFileSystemType() {
    std::vector<unsigned long> types;
    std::vector<std::string> names;
    ClientApplicationList::getApplicationTypes(types, names, static_cast<unsigned long>(m_clientId), m_tran.get(), 1);
    const auto found = std::find_if(types.begin(), types.end(), isFileSystemAppType);
    if (found != types.end()) {
        m_appTypeId = static_cast<int>(*found);
        return true;
    }
    bool created = false;
    // Only some kinds may add a missing agent; for the others a client without one is a failure.
    // The new agent's type goes into m_appTypeId, as a found one does.
    if (m_kind.createsAgent) {
        created = m_hx.createFSAgentOnMA(static_cast<unsigned long>(m_clientId), m_appTypeId, m_tran.get());
        if (!created) m_log.Error(m_kind.tag, "Unable to create FS agent on this MA [%d].", m_clientId);
    }
    // The operating system is not read yet at this point.
    if (!created) m_log.Error(m_kind.tag, "Error getting appTypeId for OSId[%lu] of client[%d]", 0UL, m_clientId);
    return created;
}

// Success is judged by the id alone: m_backupSetId starts at 0 and is still 0 when there is no
// default backup set.
bool SystemSubclientCreation::findDefaultBackupSet() {
    ClientApplicationList::getDefaultBackupSet(static_cast<unsigned long>(m_clientId),
                                               static_cast<unsigned long>(m_appTypeId), m_backupSetId, m_backupSetName,
                                               m_tran.get());
    if (m_backupSetId != 0) return true;
    m_log.Error(m_kind.tag, "Error getting defaultBackupSet for ClientId[%d] appTypeId[%d]", m_clientId, m_appTypeId);
    return false;
}

bool SystemSubclientCreation::createSubclient() {
    // These fields together name the subclient: client, agent type, default instance, default
    // backup set and the kind's subclient name.
    AppIdInfo info;
    info.quadrelId = kLocalDeployment;
    info.clientId = static_cast<unsigned long>(m_clientId);
    info.appTypeId = static_cast<unsigned long>(m_appTypeId);
    info.instanceId = ZK_DEFAULT_INSTANCE_ID;
    info.backupSetName = m_backupSetName;
    info.subclientName = m_kind.subclientName;
    m_app.setAppIdInfo(info);
    const int rc = m_app.createApplicationId(m_tran.get());
    // An existing subclient is as good as a new one, so the creation can be repeated; the steps
    // that follow then set its options again.
    if (rc == 0 || rc == ZK_APP_ALREADY_EXISTS) {
        // m_subclient is null until this line, and the steps after it use it unchecked.
        m_subclient = m_app.getSubclient();
        return true;
    }
    const char* why = rc == ZK_APP_MAX_SUBCLIENTS ? "Maximum number of subClients for this Hubrix has been reached."
                                                  : "Failed to create ApplicationId (default).";
    return failAt(SUBCLIENT_AT, "Failed to create DDB subclient  for clientId %d due to error %d, string: %s",
                  m_clientId, rc, why);
}

// Applied to new and existing subclients alike, so an existing one loses single instancing and
// gets the kind's description.
bool SystemSubclientCreation::setCommonSettings() {
    if (const int rc = m_subclient->setSingleInstancing(0, m_tran.get()))
        return failAt(SUBCLIENT_AT,
                      "Failed to set single Instancing option off on subclient[%d]  for clientId %d due to error %d",
                      subclientId(), m_clientId, rc);
    if (const int rc = m_subclient->setUserDescription(m_kind.description, m_tran.get()))
        return failAt(SUBCLIENT_AT, "Failed to set user description on subclient[%d]  for clientId %d due to error %d",
                      subclientId(), m_clientId, rc);
    return true;
}

// The policy is read through a service object of its own, on this creation's
// transaction; a policy that is not read has no flags.
bool SystemSubclientCreation::assignPolicy() {
    int flags = 0;
    // With readsPolicyOfAnyId, an id of 0 is looked up too, and a failed lookup ends the creation.
    // Without it, an id of 0 skips the lookup and goes on to the assignment with flags 0.
    if (m_kind.readsPolicyOfAnyId || m_archGroupId > 0) {
        ArchiveManagerHX reader(nullptr);
        GetArchGroupArgsHX_t args;
        args.archGroupId = static_cast<uint64_t>(m_archGroupId);
        args.tran = m_tran.get();
        ArchGroup_t policy;
        if (const int rc = reader.getArchGroup(&args, &policy))
            return failAt(SUBCLIENT_AT, "Failed to get Storage Policy Info for archGroupId[%d] due to error %d",
                          m_archGroupId, rc);
        flags = policy.flags;
    }
    // Not a failure: the subclient is kept and the chain goes on without assigning the policy.
    // Flags 0x140 contain 0x100 and stop here, flags 0x40 do not.
    if (flags & kPolicyNotAssignable) return true;
    if (const int rc = m_app.setArchiveGroup(ZK_DATA_ARCHIVE_GROUP, static_cast<unsigned long>(m_archGroupId),
                                             m_tran.get(), nullptr))
        return failAt(SUBCLIENT_AT,
                      "Failed to set storage policy [%d] on subclient[%d]  for clientId %d due to error %d",
                      m_archGroupId, subclientId(), m_clientId, rc);
    return true;
}

// An id that the catalogue does not know leaves catalogueOsId 0 and the
// content empty; only an unknown id 0 fails.
bool SystemSubclientCreation::readOperatingSystem(unsigned long& catalogueOsId) {
    ZKClient client(kLocalDeployment, static_cast<unsigned long>(m_clientId));
    int osId = 0;
    if (client.getOperatingSystemId(osId, m_tran.get()) != 0) {
        m_log.Error(m_kind.tag, "Failed to retreive operatingSystem Id for client[%d]", m_clientId);
        return false;
    }
    ZKSimSystemOS systems(m_log, 4);
    if (!systems.lookupSystemOS(static_cast<unsigned long>(osId)) && osId == 0) {
        m_log.Error(m_kind.tag, "Lookup System OS failed");
        return false;
    }
    // The id from the lookup, not the client's own, is what the system lists are compared with.
    catalogueOsId = systems.getOSId();
    return true;
}

// Fills m_contentEntry for a listed system and sets the snapshot options that its client version
// supports. A system in neither list returns early with the entry still empty.
bool SystemSubclientCreation::setContentOptions(unsigned long catalogueOsId) {
    const bool shadowCopy = inSet(kShadowCopySystems, catalogueOsId);
    const bool unix = inSet(kUnixSystems, catalogueOsId);
    if (!shadowCopy && !unix) return true;
    m_contentEntry = std::string("/") + m_kind.contentPlaceholder;
    if (shadowCopy) return setShadowCopyOptions();
    // The content entry is already set here, so a kind without the snapshot option, or a client
    // too old for it, still gets its content.
    if (!m_kind.unixSnapshotOption) return true;
    unsigned long version = 0;
    m_subclient->getClientVersion(version, m_tran.get());
    // The version starts at 0, so one that is not filled in counts as old and the option is left
    // alone.
    if (version <= kLastVersionWithoutUnixSnapshots) return true;
    if (const int rc = m_subclient->setUseDorvelOption(m_tran.get()))
        return failAt(SUBCLIENT_AT, "Failed to set Use Dorvel option on subclient[%d]  for clientId %d due to error %d",
                      subclientId(), m_clientId, rc);
    return true;
}

// Chooses between two ways to ask for shadow copies. Version 15 and above has the service enabled
// and then its options set to 1; version 14 and below gets the older single option.
bool SystemSubclientCreation::setShadowCopyOptions() {
    unsigned long version = 0;
    m_subclient->getClientVersion(version, m_tran.get());
    int rc = 0;
    if (version > kLastVersionWithoutVssService) {
        if ((rc = m_subclient->setUseVSSEnabled(true, m_tran.get())))
            return failAt(SUBCLIENT_AT,
                          "Failed to set Use VSS Enabled option on subclient[%d]  for clientId %d due to error %d",
                          subclientId(), m_clientId, rc);
        rc = m_subclient->setUseVSSOptions(1, m_tran.get());
    } else {
        rc = m_subclient->setUseShadowCopyOption(m_tran.get());
    }
    // Checks the last call of either branch, so the same message covers the service options and
    // the older option.
    if (rc)
        return failAt(SUBCLIENT_AT,
                      "Failed to set Use Shadow Copy option on subclient[%d]  for clientId %d due to error %d",
                      subclientId(), m_clientId, rc);
    return true;
}

bool SystemSubclientCreation::updateContent() {
    BackupContent toAdd;
    // Stays empty, so the update asks for no removal: content that an existing subclient already
    // has is not named for deletion.
    const BackupContent toRemove;
    // For a system in neither list this adds an empty string, and the update is still made.
    toAdd.addToContent(m_contentEntry);
    if (m_subclient->updateContent(1, toAdd, toRemove, 1, m_tran.get(), 0) == 0) return true;
    m_log.Error(m_kind.tag, "Failed to updateContent subclient[%d] client[%d]", subclientId(), m_clientId);
    return false;
}

bool SystemSubclientCreation::joinDefaultSchedule() {
    TM_AddEntityToTask proc(m_tran.get());
    proc.setValues(subclientId(), 0, 0, 0, 0, 0, 0, 0, 0, m_kind.scheduleKind);
    const int rc = getOneRow(proc, false, -1, 0);
    // A procedure that returns no row is accepted as well; other results fail the creation.
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return true;
    m_log.Error(m_kind.tag, "Failed to associate subclient[%d] client[%d] to default schedule. error[%d]",
                subclientId(), m_clientId, rc);
    return false;
}

// Matters for a subclient that createSubclient found already there, since it may still be marked
// as uninstalled.
bool SystemSubclientCreation::clearUninstalledMark() {
    bool uninstalled = false;
    // A mark that cannot be read is treated like one that is not set, so the creation goes on.
    if (m_subclient->isUninstalled(uninstalled, m_tran.get()) != 0 || !uninstalled) return true;
    int rc = m_subclient->clearUninstalledFlag(m_tran.get());
    // The flag goes first, and the time is cleared only if that worked; rc then holds the first
    // failure for the message.
    if (rc == 0) rc = m_subclient->clearUninstalledTime(m_tran.get());
    if (rc == 0) return true;
    return failAt(SUBCLIENT_AT,
                  "Failed to clear clearUninstalled flag on subclient[%d]  for clientId %d due to error %d",
                  subclientId(), m_clientId, rc);
}

}  // namespace amhx::policycreation
