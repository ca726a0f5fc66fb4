/*
 * Gathers the distinct volumes behind an archive file's chunks on one copy. readVolumes walks the
 * chunk cursor and hands each row to add, which keeps a volume's first row and ignores later ones:
 * rows on volumes 5, 5 and 8 leave two entries. A failed fetch returns its code but leaves the
 * volumes added so far in the caller's list.
 */
#include "service/archfiles/VolumeList.h"

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace amhx::archfiles {

void VolumeList::add(int volumeId, int mediaId, int mediaTypeId, const char* barcode) {
    const auto id = static_cast<uint64_t>(static_cast<int64_t>(volumeId));
    for (const VolumeInfoMsg_t& known : m_volumes)
        if (known.volumeId == id) return;
    VolumeInfoMsg_t volume;
    volume.volumeId = id;
    volume.mediaId = static_cast<uint64_t>(static_cast<int64_t>(mediaId));
    volume.mediaType = static_cast<uint64_t>(static_cast<int64_t>(mediaTypeId));
    // The entry keeps only a pointer into m_barcodes, so a copied VolumeList would still point to
    // the texts of its source. The barcode must not be null, since a std::string is built from it.
    volume.barcode = m_barcodes.emplace_back(barcode).data();
    m_volumes.push_back(volume);
}

void VolumeList::log(ArchiveManagerHX& hx, const char* tag, long long jobId) const {
    if (ArchiveManagerHX::diagnosticLogging <= 0) return;
    for (const VolumeInfoMsg_t& v : m_volumes)
        hx.log().DebugJob(tag, jobId, "volumeId [%lu] mediaId [%lu] mediaType [%lu] barcode[%s]",
                          static_cast<unsigned long>(v.volumeId), static_cast<unsigned long>(v.mediaId),
                          static_cast<unsigned long>(v.mediaType), v.barcode);
}

int readVolumes(ArchiveManagerHX& hx, int archFileId, int quadrelId, int archCopyId, VolumeList& volumes) {
    ArchChunkByAfileCopy chunks(nullptr);
    chunks.setIsolationType(amhx::kIsolationNoTran);
    chunks.setValues(archFileId, quadrelId, archCopyId, 0);
    int state = 0;
    int rc;
    while ((rc = getNextRow(chunks, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchChunkByAfileCopy_t& row = *chunks.getDataPtr();
        volumes.add(row.volumeId, row.mediaId, row.mediaTypeId, row.barcode);
    }
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    hx.log().debug("Failed to retrieve chunk for archFileId [%d] quadrelId [%d] copyId [%d] with Error: %d - %s",
                   archFileId, quadrelId, archCopyId, rc, chunks.getErrorStr(rc));
    return rc;
}

}  // namespace amhx::archfiles
