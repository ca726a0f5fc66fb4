#pragma once
// Runs the KMIP client tool "KMIPClient" (in the platform's home folder) for
// the KMIP key provider and reads its one-line answer: "ErrorCode=0" followed
// by what the operation yields. The tool is started with an argument vector,
// never through a shell; the certificate's pass-phrase reaches it on its
// standard input ("--passPhrase -"), never on its command line. A run that
// outlasts setting "KeyProviders"/"KMIP_CLIENT_TIMEOUT_MS" (default 120000)
// is ended and fails.
#include <string>
#include <vector>

#include "keys/providers/KeyProvider.h"
#include "keys/providers/ProviderProperties.h"

class EvDebug;

class KMIPCmd {
public:
    static constexpr int kStatusFailed = 181;

    // One run of the tool: its arguments and what goes to its standard input.
    struct Command {
        std::vector<std::string> argv;
        std::string input;
        std::string describe() const;  // the arguments as they may be logged
    };

    // The one instance, made on first use.
    static KMIPCmd* getKMIPCmdInstance();

    int CreateSymetricKey(const ProviderProperties& properties, const std::string& section, int algorithm, int length,
                          const std::vector<Attribute>& attributes, std::string& uid, std::string& key, EvDebug* debug);
    int GetSymetricKey(const ProviderProperties& properties, const std::string& section,
                       const std::vector<Attribute>& attributes, const std::string& uid, std::string& key,
                       EvDebug* debug);
    int RevokeSymetricKey(const ProviderProperties& properties, const std::string& section, const std::string& uid,
                          EvDebug* debug);

    int RunKMIPCmd(const Command& command, std::string& output, EvDebug* debug);
    // The code after "ErrorCode=" must begin the output and be 0; first gets
    // the next token and rest the remainder of that line.
    int ParseOutput(const std::string& output, std::string& first, std::string& rest, EvDebug* debug);
    // The key text without surrounding blanks and without the b'...' of a printed byte string.
    static std::string Bin2Hex(const std::string& text);

    const std::string& getToolPath() const { return toolPath; }

private:
    enum Answer { kNothing, kKey, kUidAndKey };  // what a successful answer must carry

    KMIPCmd();
    // Runs the command and reads its answer, logging a failure in the operation's words.
    int runOperation(const char* operation, const char* verb, Command& command, Answer needed, std::string& first,
                     std::string& rest, EvDebug* debug);
    // The command of an operation; false (logged) when the pass-phrase cannot be read.
    bool buildCommand(const ProviderProperties& properties, const std::string& section, const char* operation,
                      const std::vector<std::string>& operationArgs, Command& command, EvDebug* debug);

    std::string logFilePath;
    std::string homeDirectory;
    std::string toolPath;
};
