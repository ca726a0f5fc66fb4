// KeyProvider::writeKeyToFile and readKeyFromFile.
#include <cstring>

#include "keys/datakeys/ZKQuadrel.h"
#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "platform/files/FXFile.h"
#include "platform/files/FXFolder.h"
#include "platform/files/FXPath.h"
#include "platform/seams/Seams.h"

namespace {
// 1 << 20 is 1,048,576 bytes, the size limit handed to ReadAll.
constexpr size_t kMaxKeyFileBytes = 1 << 20;
}

int KeyProvider::writeKeyToFile(const std::string& key, const std::string& folder, std::string& outPath, int jobId,
                                int useLocalDebug, EvDebug* debug, const std::string& prefix) {
    static constexpr const char* kOp = "writeKeyToFile";
    KeyLog log(jobId, useLocalDebug, debug);
    std::string guid;
    ZKQuadrel().getQuadrelGUID(guid);
    // With prefix "mk", GUID "G1" and time 1700000000 the name is "mk_G1_1700000000". The time
    // counts whole seconds, so calls with the same folder and prefix within one second arrive at
    // the same path. The path is built before the folder check, which is why outPath is set on
    // failure too.
    outPath = FXPath::Append(folder, prefix + "_" + guid + "_" + std::to_string(zk::seams::nowSeconds()));
    log.write(kOp, "Writing key to file [%s]...", outPath.c_str());
    if (FXFolder::DoesFolderExist(folder) != 1) {
        log.write(kOp, "Error: Invalid folder [%s]", folder.c_str());
        return kStatusFailed;
    }
    // Never over an existing file: that would lose the key it holds.
    const FXFile::WriteResult written = FXFile::WritePrivate(outPath, key);
    // Opening and writing are told apart: only a file that was opened has an error code worth
    // turning into text below.
    if (!written.opened) {
        log.write(kOp, "Error: Failed to open file [%s] for write", outPath.c_str());
        return kStatusFailed;
    }
    if (written.error != 0) {
        log.write(kOp, "Error: Failed to write key to file [%s]. Error [%s]", outPath.c_str(),
                  std::strerror(written.error));
        return kStatusFailed;
    }
    return 0;
}

int KeyProvider::readKeyFromFile(const std::string& path, std::string& key, int jobId, int useLocalDebug,
                                 EvDebug* debug) {
    static constexpr const char* kOp = "readKeyFromFile";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Reading key from file [%s]...", path.c_str());
    std::string content;
    // Read into a local string, so key keeps its old value when the read fails.
    if (FXFile::ReadAll(path, kMaxKeyFileBytes, content) != 0) {
        log.write(kOp, "Error: Failed to open file [%s] for read", path.c_str());
        return kStatusFailed;
    }
    // Content "abc", a zero byte and "def" yields "abc". Without a zero byte find returns npos,
    // and substr then takes the whole text.
    key = content.substr(0, content.find('\0'));
    return 0;
}
