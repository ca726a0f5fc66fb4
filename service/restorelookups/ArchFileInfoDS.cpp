// The archive file information of a data-server restore: the archive file's
// catalogue facts on one copy, the data mover type of the copy's data path and
// the stored key texts scrambled under the receiving media agent's network
// password. For a dedup copy whose key still needs the client's private key
// (kept under the built-in pass-phrase), the media-management host process may
// have the key opened once and stored under the copy's own key pair.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "Db/Proc/archDataMoverType.h"
#include "Db/Proc/archFileEncryptionInfo.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/common/CopyDataPathPeer.h"
#include "service/restorelookups/ArchFileInfoDSMsgs.h"
#include "service/restorelookups/KeyScramble.h"

namespace {

constexpr const char* kTag = "AMHX::getArchFileInfoDS";
// A key, password or receiver failure answers as a database failure does.
constexpr int kStatusKeyFailure = amhx::kStatusFailed;
using archmgr::catalog::values::kCopyWrittenFlag;
constexpr int kDrToolClientKeyAccess = 1;

using Row = ArchFileEncryptionInfo_t;

// A heap copy the reply owns (released with std::free).
char* ownedText(const char* text) {
    char* copy = strdup(text);
    if (!copy) throw std::bad_alloc();
    return copy;
}

void setText(char*& field, const std::string& text) {
    char* copy = ownedText(text.c_str());
    std::free(field);
    field = copy;
}

struct Ids {
    int archFileId, quadrelId, archCopyId, jobId;
};

// Logs which of the request's ids its column cannot hold: the request is
// refused for it, not looked up.
void logRefusedIds(EvDebug& log, const ZKA_GetAfileInfoDS70Req_t& req) {
    const std::pair<const char*, uint64_t> ids[] = {
        {"archFileId", req.archFileId}, {"quadrelId", req.quadrelId}, {"archCopyId", req.archCopyId}, {"jobId", req.jobId}};
    for (const auto& [name, value] : ids)
        if (!amhx::column32(value))
            log.DebugJob(kTag, static_cast<long long>(req.jobId), "Refused: %s [%llu] does not fit its column", name,
                         static_cast<unsigned long long>(value));
}

// One request's run; each step answers the reply's status or goes on.
class InfoRun {
public:
    InfoRun(ArchiveManagerHX& hx, AMEncryption& enc, const ZKA_GetAfileInfoDS70Req_t& req,
            ZKA_GetAfileInfoDS70Resp_t& resp, const Ids& ids, bool fromPeer)
        : m_hx(hx), m_enc(enc), m_req(req), m_resp(resp), m_ids(ids), m_fromPeer(fromPeer) {}

    int run() {
        ArchFileEncryptionInfo info(nullptr);
        info.setIsolationType(amhx::kIsolationNoTran);
        info.setValues(m_ids.archFileId, m_ids.quadrelId, m_ids.archCopyId);
        if (int rc = getOneRow(info, false, -1, 0); rc != zk::db::DB_OK) {
            log("Error retriving archFile [%lu] quadrel [%lu] copy [%lu]. %s", m_req.archFileId, m_req.quadrelId,
                m_req.archCopyId, info.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        const Row& row = *info.getDataPtr();
        if (!(row.o_AFC_flags & kCopyWrittenFlag) && row.o_jobId <= 0) {
            log("archFileId [%lu] quadrelId [%lu] was not found", m_req.archFileId, m_req.quadrelId);
            return amhx::kStatusNothingFound;
        }
        fillFacts(row);
        if (m_req.callerType != kAfileInfoDSCloudLaptop) fillDataMoverType();
        m_encRSA = row.o_encRSA;
        if (row.o_encKeyType != 0 && row.o_encKey[0] != '\0')
            if (int status = fillKeys(row); status != amhx::kStatusSuccess) return status;
        fillKeyFlags(row);
        return amhx::kStatusSuccess;
    }

private:
    template <class... Args>
    void log(const char* format, Args... args) {
        if constexpr (sizeof...(Args) == 0)
            m_hx.log().DebugJob(kTag, static_cast<long long>(m_req.jobId), "%s", format);
        else
            m_hx.log().DebugJob(kTag, static_cast<long long>(m_req.jobId), format, args...);
    }

    void fillFacts(const Row& row) {
        m_resp.archFileId = m_req.archFileId;
        m_resp.quadrelId = m_req.quadrelId;
        m_resp.archGroupId = static_cast<int64_t>(row.o_archGroupId);
        m_resp.flags = static_cast<int64_t>(row.o_flags);
        m_resp.appId = static_cast<int64_t>(row.o_appId);
        m_resp.fileType = static_cast<int64_t>(row.o_fileType);
        m_resp.cTime = static_cast<int64_t>(row.o_cTime);
        m_resp.jobId = static_cast<int64_t>(row.o_jobId);
        m_resp.backupLevel = static_cast<int64_t>(row.o_backupLevel);
        m_resp.isValid = static_cast<int64_t>(row.o_isValid);
        m_resp.AFC_flags = static_cast<int64_t>(row.o_AFC_flags);
        setText(m_resp.name, row.o_name);
        setText(m_resp.objName1, row.o_objName1);
    }

    // A failed look-up leaves the type 0 and the request goes on.
    void fillDataMoverType() {
        ArchDataMoverType mover(nullptr);
        mover.setIsolationType(amhx::kIsolationNoTran);
        mover.setValues(m_ids.archFileId, m_ids.quadrelId, m_ids.archCopyId, m_ids.jobId);
        const int rc = getOneRow(mover, false, -1, 0);
        const ArchDataMoverType_t& row = *mover.getDataPtr();
        if (rc != zk::db::DB_OK)
            log("Failed to retrieve datamover type from archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: %s",
                m_req.archFileId, m_req.quadrelId, m_req.archCopyId, mover.getErrorStr(rc));
        else if (row.o_MMErrorCode != 0)
            log("Failed to retrieve datamover type from archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: "
                "MMError [%d]",
                m_req.archFileId, m_req.quadrelId, m_req.archCopyId, row.o_MMErrorCode);
        else
            m_resp.dataMoverType = static_cast<int64_t>(row.o_DataMoverType);
    }

    int fillKeys(const Row& row) {
        std::string keyText = row.o_encKey;
        if (unlockAsked(row) && !unlockForCopy(row, keyText)) return kStatusKeyFailure;
        int encType = 0, keyLen = 0;
        AMEncryption::EncKeyTypeToEncTypeAndKeyLen(row.o_encKeyType, encType, keyLen);
        m_resp.encType = static_cast<int64_t>(encType);
        m_resp.keyLen = static_cast<int64_t>(keyLen);
        const char* host = m_req.hostName;
        if (!host || !*host) {
            log("NULL or empty MA network host name.");
            return amhx::kStatusNoHostName;
        }
        if (m_fromPeer && !peerMayReceiveKeys(host)) return kStatusKeyFailure;
        std::string password;
        if (m_enc.getClientNetPassword(host, password, true) != 0) {
            log("Failed to retrieve network password for client [%s].", host);
            return kStatusKeyFailure;
        }
        if (password.empty()) {
            log("Client [%s] has an empty network password: no key is sent.", host);
            return kStatusKeyFailure;
        }
        if ((m_encRSA & (kEncRSAClient | kEncRSACopy | kEncRSACompany)) && row.o_rsaPriKey[0] != '\0') {
            std::string priKeyText = row.o_rsaPriKey;
            amhx::restorelookups::scrambleKeyText(priKeyText, password);
            setText(m_resp.rsaPriKey, priKeyText);
        }
        amhx::restorelookups::scrambleKeyText(keyText, password);
        setText(m_resp.encKey, keyText);
        return amhx::kStatusSuccess;
    }

    // The media agent named must be the peer itself, serving the copy
    // through one of its data paths; the other host process names any.
    bool peerMayReceiveKeys(const char* host) {
        using Access = ArchiveManagerHX::PeerAccess;
        if (m_hx.requestFromHostProcess()) return true;
        const Access access = m_hx.peerActsFor(host);
        if (access != Access::Allowed) {
            log("%s", access == Access::Failed ? "Failed to resolve the peer of the session: no key is sent."
                                               : "The media agent named is not the peer of the session: no key is sent.");
            return false;
        }
        return amhx::common::peerServesCopy(m_hx, kTag, static_cast<long long>(m_req.jobId), m_ids.archCopyId) ==
               Access::Allowed;
    }

    // Only the other host process (and callers in this process) may have a
    // stored key rewritten.
    bool unlockAsked(const Row& row) {
        if (m_req.callerType != kAfileInfoDSUnlockForCopy || row.o_SIDBStoreId <= 0 || !(m_encRSA & kEncRSAClient) ||
            row.o_rsaPriKey[0] == '\0')
            return false;
        if (!m_fromPeer || m_hx.requestFromHostProcess()) return true;
        log("Only the host process may have the key of archFileId [%lu] copy [%lu] unlocked; it is sent as stored.",
            m_req.archFileId, m_req.archCopyId);
        return false;
    }

    // Opens the data key with the client's private key and stores it under
    // the copy's key pair. A copy without a pair keeps the key as it was: it
    // is never stored with less protection than it had. False on a failure.
    bool unlockForCopy(const Row& row, std::string& keyText) {
        const ZkcBucket priKey =
            Zkc::decryptRSAPriKey(Zkc::unWrapKey(row.o_rsaPriKey), zk::crypto::readBuiltInPassPhrase());
        ZkcBucket key = Zkc::decryptDataKey(Zkc::unWrapKey(row.o_encKey), priKey);
        int encRSA = 0;
        if (m_enc.getCopyRSAEncryptedKey(m_ids.archCopyId, key, encRSA, m_ids.jobId) != 0) {
            log("Failed to encrypt data key with copy RSA for copyId [%lu]", m_req.archCopyId);
            return false;
        }
        if (!(encRSA & kEncRSACopy)) {
            log("Copy [%lu] has no key pair: the key of archFileId [%lu] stays under the client's key pair.",
                m_req.archCopyId, m_req.archFileId);
            return true;
        }
        const std::string text = Zkc::wrapKeyToHex(key, false);
        if (m_enc.saveUnlockedEncKeyInDB(m_ids.archFileId, m_ids.quadrelId, m_ids.archCopyId, row.o_SIDBStoreId,
                                         row.o_encKeyType, text.c_str(), encRSA, row.o_encKeyId) != 0) {
            log("saveUnlockedEncKeyInDB failed for archFileId [%lu] quadrelId [%lu] archCopyId [%lu].",
                m_req.archFileId, m_req.quadrelId, m_req.archCopyId);
            return false;
        }
        keyText = text;
        m_encRSA = encRSA;
        return true;
    }

    void fillKeyFlags(const Row& row) {
        uint64_t flags = 0;
        if ((m_encRSA & kEncRSAClient) && row.o_drToolAccess == kDrToolClientKeyAccess) flags |= 1;
        if (m_encRSA & kEncRSACopy) flags |= 2;
        if (m_encRSA & kEncRSACompany) flags |= 4;
        m_resp.keyFlags = flags;
        m_resp.drToolAccess = static_cast<int64_t>(row.o_drToolAccess);
    }

    ArchiveManagerHX& m_hx;
    AMEncryption& m_enc;
    const ZKA_GetAfileInfoDS70Req_t& m_req;
    ZKA_GetAfileInfoDS70Resp_t& m_resp;
    const Ids m_ids;
    const bool m_fromPeer;  // else a caller in this process
    int m_encRSA = 0;
};

}  // namespace

void freeArchFileInfoDSTexts(ZKA_GetAfileInfoDS70Resp_t& resp) {
    for (char** text : {&resp.name, &resp.objName1, &resp.encKey, &resp.rsaPriKey, &resp.reserved}) {
        std::free(*text);
        *text = nullptr;
    }
}

int ArchiveManagerHX::getArchFileInfoDS(ZKA_GetAfileInfoDS70Req_t* req) {
    ZKA_GetAfileInfoDS70Resp_t resp;
    fillArchFileInfoDS(*req, resp, true);
    sendRequestReply(&resp, sizeof resp);
    freeArchFileInfoDSTexts(resp);
    return 0;
}

int ArchiveManagerHX::getArchFileInfoDS(ZKA_GetAfileInfoDS70Req_t* req, ZKA_GetAfileInfoDS70Resp_t& resp) {
    fillArchFileInfoDS(*req, resp, false);
    return 0;
}

void ArchiveManagerHX::fillArchFileInfoDS(const ZKA_GetAfileInfoDS70Req_t& req, ZKA_GetAfileInfoDS70Resp_t& resp,
                                          bool fromPeer) {
    freeArchFileInfoDSTexts(resp);
    resp = ZKA_GetAfileInfoDS70Resp_t{};
    for (char** text : {&resp.name, &resp.objName1, &resp.encKey, &resp.rsaPriKey, &resp.reserved})
        *text = ownedText("");
    const long long jobId = static_cast<long long>(req.jobId);
    const auto ids = amhx::columns32(req.archFileId, req.quadrelId, req.archCopyId, req.jobId);
    if (!ids) {
        logRefusedIds(log(), req);
        resp.status = amhx::kStatusNothingFound;  // as for a file not found: the reply names none
        return;
    }
    AMEncryption enc(m_noSession, m_debug);
    InfoRun run(*this, enc, req, resp, Ids{(*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3]}, fromPeer);
    try {
        resp.status = run.run();
    } catch (const ZkException& e) {
        log().DebugJob(kTag, jobId, "Key operation failed for archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: %s",
                       static_cast<unsigned long>(req.archFileId), static_cast<unsigned long>(req.quadrelId),
                       static_cast<unsigned long>(req.archCopyId), e.getMessage().c_str());
        resp.status = kStatusKeyFailure;
    }
}
