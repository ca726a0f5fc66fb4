#pragma once
// The client tool's command line:
//   KMIPClient [--stealth] [--configSection S] [--logFile F] --operation create|get|revoke
//     (--hostname H --port P --cert C --key K --ca A | --configFile F)
//     create: --algorithm N --length L [--attribute TYPE NAME VALUE]...
//     get:    --uuid U [--attribute TYPE NAME VALUE]...
//     revoke: --uuid U
//     [--passPhrase -]   the private key's pass-phrase, read from standard input
// With --configFile the connection comes from section S of that file (ConfigFile.h).
#include <string>
#include <vector>

#include "keys/kmipclient/KmipMessages.h"

namespace kmip {

// Where and how the tool reaches its server.
struct Connection {
    std::string hostname;
    int port = 0;
    std::string cert;
    std::string key;
    std::string ca;
    int timeoutSeconds = 30;  // to connect, and for each read or write
};

struct ClientOptions {
    bool stealth = false;
    std::string section;
    std::string logFile;
    std::string operation;  // "create", "get" or "revoke"
    std::string configFile;
    Connection connection;
    int algorithm = 0;      // the archive manager's cipher type (3 is AES)
    int length = 0;
    std::string uid;
    std::vector<Attribute> attributes;
    bool passPhraseFromInput = false;
};

// Reads the command line (without the program's name); false with a reason when it is not one the tool runs.
bool parseOptions(const std::vector<std::string>& args, ClientOptions& options, std::string& error);

// The attribute of an --attribute option: TEXT_STRING, INTEGER or DATE_TIME (Unix seconds).
bool makeAttribute(const std::string& type, const std::string& name, const std::string& value, Attribute& attribute,
                   std::string& error);

// The KMIP Cryptographic Algorithm of an archive-manager cipher type; false when KMIP names none.
bool kmipAlgorithm(int cipherType, uint32_t& algorithm);

// A decimal number within [low, high], all of the text.
bool parseNumber(const std::string& text, long long low, long long high, long long& value);

}  // namespace kmip
