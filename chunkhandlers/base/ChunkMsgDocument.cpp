/*
 * Builds the XML fragments that carry chunk and volume reports, by appending to one growing
 * string. Both document functions go through appendChunkMsg, so a chunk element has the same
 * layout alone or inside a volume, apart from what its form switches.
 */
#include "chunkhandlers/base/ChunkMsgDocument.h"

#include <cstring>
#include <string_view>

#include "catalog/access/XmlElementList.h"

namespace {

// Writes the value as it stands, so text must be escaped by the caller; the numbers passed here
// need no escaping.
void appendAttribute(std::string& document, const char* name, const std::string& value) {
    document += ' ';
    document += name;
    document += "=\"";
    document += value;
    document += '"';
}

// The entry's error text: up to its ending zero, at most its field.
std::string_view errorTextOf(const ChunkReportEntry& chunk) {
    // The length is bounded because a text that fills the whole field has no ending zero.
    return std::string_view(chunk.errorString, strnlen(chunk.errorString, sizeof chunk.errorString));
}

}  // namespace

void appendChunkMsg(std::string& document, const ChunkReportEntry& chunk, const ChunkMsgForm& form) {
    document += "<chunkMsg";
    appendAttribute(document, "chunkId", std::to_string(chunk.chunkId));
    if (form.withQuadrelId) appendAttribute(document, "chunkQuadrelId", std::to_string(chunk.chunkQuadrelId));
    appendAttribute(document, "UnCompBytesSize", std::to_string(chunk.unCompBytesSize));
    appendAttribute(document, "SkippedReason", std::to_string(chunk.skippedReason));
    // A signed code of -1 reads -1 in the signed form, but 18446744073709551615 in the other,
    // since the cast widens it to 64 bits.
    appendAttribute(document, "ErrorCode",
                    form.signedErrorCode ? std::to_string(chunk.errorCode)
                                         : std::to_string(static_cast<uint64_t>(chunk.errorCode)));
    // Escaping comes after the cut to the field, so no entity can be split.
    appendAttribute(document, "ErrorString", amhx::xmlEscaped(errorTextOf(chunk)));
    document += " />";
}

std::string chunkMsgDocument(const ChunkReportEntry* chunks, uint32_t count, const ChunkMsgForm& form) {
    std::string document;
    for (uint32_t i = 0; i < count; ++i) appendChunkMsg(document, chunks[i], form);
    return document;
}

std::string volMsgDocument(const VolumeReportEntry* volumes, uint32_t count) {
    std::string document;
    for (uint32_t i = 0; i < count; ++i) {
        const VolumeReportEntry& volume = volumes[i];
        document += "<VolMsg";
        appendAttribute(document, "VolumeId", std::to_string(volume.volumeId));
        appendAttribute(document, "minChunkId", std::to_string(volume.minChunkId));
        appendAttribute(document, "maxChunkId", std::to_string(volume.maxChunkId));
        appendAttribute(document, "chunkQuadrelId", std::to_string(volume.chunkQuadrelId));
        document += " >";
        // A volume without chunks still gets its element, with nothing inside.
        for (uint32_t j = 0; j < volume.chunkCount; ++j)
            appendChunkMsg(document, volume.chunkReports[j], kRecoverChunkMsg);
        document += "</VolMsg>";
    }
    return document;
}
