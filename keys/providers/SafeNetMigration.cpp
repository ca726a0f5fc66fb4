// KeyProvider::migrateSafeNetConfigToKMIP: a SafeNet key server's properties
// file becomes a KMIP client configuration, and its provider row a KMIP
// provider whose Properties record names that configuration.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "Db/Tbl/ArchEncKeyProvider.h"
#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "platform/files/FXFile.h"
#include "platform/files/FXPath.h"
#include "platform/msg/EncKeyProviderMsgs.h"
#include "platform/settings/ZKPI_Base.h"

namespace {

constexpr const char* kOp = "migrateSafeNetConfigToKMIP";
constexpr const char* kConfigName = "KMIPServers_SafeNet.cfg";

using Properties = std::map<std::string, std::string>;

// key=value lines; blank lines, comments ("#" after blanks) and lines without
// "=" are skipped; keys and values stay as written; a later key wins.
bool readProperties(const std::string& path, Properties& properties) {
    // False means only that the file could not be opened. A file without a usable line gives true
    // and an empty map, which the caller reports as a separate error.
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // The split is at the first "=", so a value may contain more of them: "Passphrase=a=b"
        // gives the value "a=b". Blanks before a key are skipped only for the comment test and
        // remain part of the key.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return true;
}

// An absent key and a key with an empty value look the same here; hosts() uses count() where
// presence itself decides.
std::string valueOf(const Properties& properties, const std::string& key) {
    auto it = properties.find(key);
    return it == properties.end() ? "" : it->second;
}

// The first host and the further ones joined by ",".
std::pair<std::string, std::string> hosts(const Properties& p) {
    std::string list;
    // The numbered entries win over plain "KMIP_IP" and are followed in order, so "KMIP_IP.3"
    // counts only when "KMIP_IP.2" is present too. They are joined with ":" so that both forms can
    // be split by the same code below.
    if (p.count("KMIP_IP.1")) {
        list = valueOf(p, "KMIP_IP.1");
        if (p.count("KMIP_IP.2")) {
            list += ":" + valueOf(p, "KMIP_IP.2");
            if (p.count("KMIP_IP.3")) list += ":" + valueOf(p, "KMIP_IP.3");
        }
    } else {
        list = valueOf(p, "KMIP_IP");
    }
    // Everything before the first colon is the main host. "a:b:c" returns "a" and "b,c"; a list
    // without a colon returns the whole text and no further hosts.
    const size_t colon = list.find(':');
    if (colon == std::string::npos) return {list, ""};
    std::string further = list.substr(colon + 1);
    for (char& c : further)
        if (c == ':') c = ',';
    return {list.substr(0, colon), further};
}

// One entry per line.
std::string configuration(const std::string& section, const Properties& p) {
    const auto [host, altHosts] = hosts(p);
    std::string text = section + ".host=" + host + "\n";
    if (!altHosts.empty()) text += section + ".alt_hosts=" + altHosts + "\n";
    // Unlike alt_hosts, these entries are written even when the properties file lacks the value,
    // which leaves for instance "S.port=" for section "S". Protocol and timeout are fixed and do
    // not come from the properties file.
    const struct {
        const char* entry;
        std::string value;
    } entries[] = {
        {".port=", valueOf(p, "KMIP_Port")},      {".cert_file=", valueOf(p, "Cert_File")},
        {".key_file=", valueOf(p, "Key_File")},   {".key_password=", valueOf(p, "Passphrase")},
        {".trusted_file=", valueOf(p, "CA_File")}, {".protocol=", "KMIP1"},
        {".timeout=", "10"},
    };
    for (const auto& e : entries) text += section + e.entry + e.value + "\n";
    return text;
}

// The file holds the server's key password: written private, then moved over
// any earlier configuration. 0, or the errno of the failure.
int writeConfiguration(const std::string& path, const std::string& text) {
    // The process id keeps two processes migrating at once from sharing a temporary file, and the
    // unlink clears a leftover of the same name. Being in the same directory as the target lets
    // rename replace it in one step, so a reader sees either the old configuration or the complete
    // new one.
    const std::string temp = path + ".new." + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (int error = FXFile::WritePrivate(temp, text).error; error != 0) return error;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved before the unlink, which may overwrite it.
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

}  // namespace

// Returns 1 on success and 0 on any failure, the reverse of the 0-for-success helpers it calls.
// The configuration file is written before the provider row is changed, so the row never names a
// file that could not be written; if the row update fails, the new file stays and the error is
// logged.
int KeyProvider::migrateSafeNetConfigToKMIP(int keyProviderId, const std::string& section,
                                             const std::string& propertiesFile, int jobId, int useLocalDebug,
                                             EvDebug* debug) {
    KeyLog log(jobId, useLocalDebug, debug);
    Properties properties;
    if (!readProperties(propertiesFile, properties)) {
        log.write(kOp, "Error: Falied to open SafeNet properties file [%s].", propertiesFile.c_str());
        return 0;
    }
    if (properties.empty()) {
        log.write(kOp, "Error: Properties not found in SafeNet properties file [%s].", propertiesFile.c_str());
        return 0;
    }
    const std::string configPath = FXPath::Append(ZKPI_Base::getHomeDirectory(), kConfigName);
    if (int error = writeConfiguration(configPath, configuration(section, properties)); error != 0) {
        log.write(kOp, "Error: Failed to write KMIP configuration file [%s]. Error [%s].", configPath.c_str(),
                  std::strerror(error));
        return 0;
    }

    // Only the configuration path is set in the new record. Its XML replaces the row's whole
    // Properties text, so earlier settings are not carried over.
    App::EncKeyProviderProperties record;
    record.setText(App::EncKeyProviderProperties::kConfigFile, configPath);
    std::string xml;
    record.serializeXml(xml);
    ArchEncKeyProvider table(nullptr);
    // The condition must be set before rowUpdate, as it limits the update to this provider's row.
    table.setWhere("KeyProviderId = %d", keyProviderId);
    if (table.rowUpdate("KeyProviderType = %d, Properties = '%s'", kKmip, xml.c_str()) != 0) {
        log.write(kOp, "Error: Failed to update provider type to KMIP after migrating SafeNet configuration to KMIP.");
        return 0;
    }
    return 1;
}
