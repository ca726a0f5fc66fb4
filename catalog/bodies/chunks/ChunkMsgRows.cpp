/*
 * Turns the XML text of a report into row structs, all or nothing. Both public readers parse the
 * text into a tree and walk its top-level nodes, and a volume's children go through the same chunk
 * reader as a bare chunk list. A failure at any depth comes back as an empty optional and drops
 * the rows gathered so far, so a caller can tell a bad report from an empty one.
 */
#include "catalog/bodies/chunks/ChunkMsgRows.h"

#include <cstring>
#include <pugixml.hpp>

#include "catalog/bodies/rows/XmlNumberRows.h"

namespace archmgr::catalog {
namespace {

// On failure value keeps what it held, so a row field stays at its default.
bool readNumber(const pugi::xml_node& element, const char* name, long long& value) {
    const pugi::xml_attribute attribute = element.attribute(name);
    const auto number = attribute ? readXmlWord64(attribute.value()) : std::nullopt;
    if (number) value = *number;
    return number.has_value();
}

std::optional<ChunkMsgRow> readChunk(const pugi::xml_node& element) {
    ChunkMsgRow row;
    // The child test also refuses text, so <chunkMsg>x</chunkMsg> fails the whole report.
    if (element.type() != pugi::node_element || std::strcmp(element.name(), "chunkMsg") != 0 || element.first_child())
        return std::nullopt;
    const bool numbers =
        readNumber(element, "chunkId", row.chunkId) && readNumber(element, "UnCompBytesSize", row.unCompBytesSize) &&
        readNumber(element, "SkippedReason", row.skippedReason) && readNumber(element, "ErrorCode", row.errorCode);
    if (!numbers) return std::nullopt;
    // Absence leaves the default 0, but an attribute that is present and malformed still rejects
    // the chunk.
    if (element.attribute("chunkQuadrelId") && !readNumber(element, "chunkQuadrelId", row.chunkQuadrelId))
        return std::nullopt;
    // A missing ErrorString reads as empty text and does not reject the chunk.
    row.errorString = element.attribute("ErrorString").value();
    return row;
}

// The chunkMsg children of a node, in order.
std::optional<std::vector<ChunkMsgRow>> readChunks(const pugi::xml_node& parent) {
    std::vector<ChunkMsgRow> rows;
    for (pugi::xml_node node : parent.children()) {
        auto row = readChunk(node);
        if (!row) return std::nullopt;
        rows.push_back(std::move(*row));
    }
    return rows;
}

std::optional<VolMsgRow> readVolume(const pugi::xml_node& element) {
    VolMsgRow volume;
    if (element.type() != pugi::node_element || std::strcmp(element.name(), "VolMsg") != 0) return std::nullopt;
    if (!readNumber(element, "VolumeId", volume.volumeId) || !readNumber(element, "minChunkId", volume.minChunkId) ||
        !readNumber(element, "maxChunkId", volume.maxChunkId) ||
        !readNumber(element, "chunkQuadrelId", volume.chunkQuadrelId))
        return std::nullopt;
    // A volume without children is accepted with an empty chunk list.
    auto chunks = readChunks(element);
    if (!chunks) return std::nullopt;
    volume.chunks = std::move(*chunks);
    return volume;
}

bool loadFragment(pugi::xml_document& doc, const std::string& document) {
    // Without parse_fragment pugixml reports an error for text that has no element, so an empty
    // report would fail.
    return doc.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_fragment);
}

}  // namespace

std::optional<std::vector<ChunkMsgRow>> readChunkMsgRows(const std::string& document) {
    pugi::xml_document doc;
    if (!loadFragment(doc, document)) return std::nullopt;
    return readChunks(doc);
}

std::optional<std::vector<VolMsgRow>> readVolMsgRows(const std::string& document) {
    pugi::xml_document doc;
    if (!loadFragment(doc, document)) return std::nullopt;
    std::vector<VolMsgRow> volumes;
    for (pugi::xml_node node : doc.children()) {
        auto volume = readVolume(node);
        if (!volume) return std::nullopt;
        volumes.push_back(std::move(*volume));
    }
    return volumes;
}

}  // namespace archmgr::catalog
