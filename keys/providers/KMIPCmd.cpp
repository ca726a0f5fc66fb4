/*
 * Performs key operations by running the external KMIPClient program and reading its text answer.
 * Each public operation assembles a command with buildCommand and hands it to runOperation, which
 * runs it, wipes the input and has ParseOutput split the answer into a first token and a rest; the
 * operation then picks the UID or key from these. A certificate pass phrase travels in the
 * command's input and not among its arguments, which is why commands can be logged through
 * describe(). Output parameters for UIDs and keys are set only after the answer was accepted.
 */
#include "keys/providers/KMIPCmd.h"

#include <cctype>

#include "keys/providers/KeyLog.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/files/FXPath.h"
#include "platform/log/LogSink.h"
#include "platform/process/ZkProcess.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPI_Base.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "platform/sync/ZkCriticalSection.h"

namespace {

KMIPCmd* g_instance = nullptr;
ZkCriticalSection g_instanceSection;

int toolTimeoutMs() {
    // Two minutes, the value in place before the setting is looked up.
    unsigned int ms = 120000;
    ZKPlatformInfo().getNumber("KeyProviders", "KMIP_CLIENT_TIMEOUT_MS", &ms);
    return static_cast<int>(ms);
}

void wipe(std::string& secret) {
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead
    // stores, which it could do just before clear(). It covers this string's current buffer only,
    // not copies made from it.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

void appendAttributes(const std::vector<Attribute>& attributes, std::vector<std::string>& args) {
    for (const auto& attribute : attributes)
        args.insert(args.end(), {"--attribute", attribute.type, attribute.name, attribute.value});
}

}  // namespace

// Gives the command as one line for the log. Empty arguments and those with blanks or quotes are
// put in double quotes so their borders stay visible; inner quotes are not escaped, so the line is
// for reading and not for running. The input is left out.
std::string KMIPCmd::Command::describe() const {
    std::string text;
    for (const auto& arg : argv) {
        if (!text.empty()) text += ' ';
        const bool plain = !arg.empty() && arg.find_first_of(" \t\"'") == std::string::npos;
        text += plain ? arg : "\"" + arg + "\"";
    }
    return text;
}

// toolPath is computed from homeDirectory, so the class must declare homeDirectory first: members
// are initialised in declaration order, whatever the order written here.
KMIPCmd::KMIPCmd()
    : logFilePath(FXPath::Append(zk::log::logDirectory(), "KMIPClient.log")),
      homeDirectory(ZKPI_Base::getHomeDirectory()),
      toolPath(FXPath::Append(homeDirectory, "KMIPClient")) {}

KMIPCmd* KMIPCmd::getKMIPCmdInstance() {
    // The lock spans both the test and the creation, so two threads making the first call cannot
    // each build an instance.
    ZkCriticalSectionLock lock(&g_instanceSection);
    if (g_instance == nullptr) g_instance = new KMIPCmd();  // lives as long as the process
    return g_instance;
}

// Puts the common options first, then the connection, then the operation's own arguments. A
// configuration file replaces host, port and certificate paths altogether. False means only that
// the certificate password could not be decrypted; no command should be run then.
bool KMIPCmd::buildCommand(const ProviderProperties& properties, const std::string& section, const char* operation,
                           const std::vector<std::string>& operationArgs, Command& command, EvDebug* debug) {
    auto& argv = command.argv;
    argv = {toolPath, "--stealth", "--configSection", section, "--logFile", logFilePath, "--operation", operation};
    if (properties.configFile.empty()) {
        argv.insert(argv.end(), {"--hostname", properties.host, "--port", std::to_string(properties.port), "--cert",
                                 properties.certFile, "--key", properties.keyFile, "--ca", properties.caFile});
    } else {
        argv.insert(argv.end(), {"--configFile", properties.configFile});
    }
    argv.insert(argv.end(), operationArgs.begin(), operationArgs.end());
    if (properties.certPassword.empty()) return true;
    std::string passPhrase;
    if (ZKPassword::decrypt(properties.certPassword, passPhrase) != ZKPassword::kOk) {
        KeyLog(0, debug == nullptr, debug).write(operation, "Error. Failed to decrypt certificate password.");
        return false;
    }
    if (!passPhrase.empty()) {
        // The "-" stands in the argument list in place of the pass phrase, whose text goes into
        // command.input with a newline to end it. A password that decrypts to nothing adds
        // neither.
        argv.insert(argv.end(), {"--passPhrase", "-"});
        command.input = passPhrase + "\n";
    }
    wipe(passPhrase);
    return true;
}

// Success means that the tool exited with 0 and its output mentions ErrorCode. Whether that code
// is itself an error is left to ParseOutput.
int KMIPCmd::RunKMIPCmd(const Command& command, std::string& output, EvDebug* debug) {
    static constexpr const char* kOp = "RunKMIPCmd";
    KeyLog log(0, debug == nullptr, debug);
    const std::string shown = command.describe();
    const int64_t started = zk::seams::nowSeconds();
    log.writeAt(3, kOp, "Running KMIP cmd [%s].", shown.c_str());
    const int result = ZkProcess::system(command.argv, command.input, output, nullptr, toolTimeoutMs());
    if (result != 0 || output.find("ErrorCode") == std::string::npos) {
        log.write(kOp, "Failed to run cmd [%s]. Error [%d]", shown.c_str(), result);
        return kStatusFailed;
    }
    log.writeAt(3, kOp, "Time taken to run the cmd is [%llds].", static_cast<long long>(zk::seams::nowSeconds() - started));
    return 0;
}

// Expects the answer to start with "ErrorCode=" and a number. "ErrorCode=0 u1 b'0a1b'" gives first
// "u1" and rest "b'0a1b'". The code stays at -1 when prefix or digits are missing, so unreadable
// output is handled like a reported error.
int KMIPCmd::ParseOutput(const std::string& output, std::string& first, std::string& rest, EvDebug* debug) {
    static const std::string kPrefix = "ErrorCode=";
    long code = -1;
    size_t at = kPrefix.size();
    if (output.rfind(kPrefix, 0) == 0) {
        // Steps over one minus sign so that negative codes are read too. A lone "-" moves digits
        // forward without a digit, which is why the next test looks at the last character as well.
        size_t digits = at + (at < output.size() && output[at] == '-' ? 1 : 0);
        while (digits < output.size() && std::isdigit(static_cast<unsigned char>(output[digits]))) ++digits;
        if (digits > at && std::isdigit(static_cast<unsigned char>(output[digits - 1])))
            code = std::stol(output.substr(at, digits - at));
        at = digits;
    }
    if (code != 0) {
        KeyLog(0, debug == nullptr, debug).write("ParseOutput", "Failed to invoke KMIP cmd. Error [%s].", output.c_str());
        return kStatusFailed;
    }
    // Only the rest of the first line counts. Without a newline, npos minus at is still larger
    // than what remains, and substr stops at the end of the text.
    const std::string line = output.substr(at, output.find('\n', at) - at);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t tokenEnd = i;
    while (tokenEnd < line.size() && !isBlank(line[tokenEnd])) ++tokenEnd;
    first = line.substr(i, tokenEnd - i);
    while (tokenEnd < line.size() && isBlank(line[tokenEnd])) ++tokenEnd;
    rest = line.substr(tokenEnd);
    return 0;
}

// Converts nothing: it strips blanks and the b'...' wrapping around a key that is already text. "
// b'0a1b'\n" gives "0a1b", and a bare "0a1b" comes back unchanged. An empty b'' gives empty text,
// which runOperation treats as a missing key.
std::string KMIPCmd::Bin2Hex(const std::string& text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    if (end > begin && text[end - 1] == '\'') --end;
    if (end - begin >= 2 && text[begin] == 'b' && text[begin + 1] == '\'') begin += 2;
    return text.substr(begin, end - begin);
}

int KMIPCmd::runOperation(const char* operation, const char* verb, Command& command, Answer needed,
                          std::string& first, std::string& rest, EvDebug* debug) {
    KeyLog log(0, debug == nullptr, debug);
    std::string output;
    int status = RunKMIPCmd(command, output, debug);
    // Done before the status is looked at, so the pass phrase is cleared on the failure path too.
    // The command cannot be run again afterwards, though describe() still works.
    wipe(command.input);
    if (status != 0) {
        log.write(operation, "Failed to run %s symetric key cmd [%s].", verb, command.describe().c_str());
        return status;
    }
    status = ParseOutput(output, first, rest, debug);
    // An answer without the UID or the key it should carry gave nothing that can be used or found again.
    const bool missing = (needed != kNothing && Bin2Hex(needed == kKey ? first : rest).empty()) ||
                         (needed == kUidAndKey && first.empty());
    // A tool error keeps its own status; only an answer that parsed well but lacks a needed part
    // is turned into a failure here. For a create, the UID is the first token and the key the
    // rest; for a get, the key is the first token.
    if (status == 0 && missing) status = kStatusFailed;
    if (status != 0)
        log.write(operation, "Failed to %s symetric key using cmd [%s]. Error [%d].", verb, command.describe().c_str(),
                  status);
    return status;
}

int KMIPCmd::CreateSymetricKey(const ProviderProperties& properties, const std::string& section, int algorithm,
                               int length, const std::vector<Attribute>& attributes, std::string& uid,
                               std::string& key, EvDebug* debug) {
    static constexpr const char* kOp = "CreateSymetricKey";
    std::vector<std::string> args = {"--algorithm", std::to_string(algorithm), "--length", std::to_string(length)};
    appendAttributes(attributes, args);
    Command command;
    if (!buildCommand(properties, section, "create", args, command, debug)) return kStatusFailed;
    KeyLog log(0, debug == nullptr, debug);
    log.writeAt(3, kOp, "Creating symetric key type [%d] length [%d]...", algorithm, length);
    std::string first, rest;
    // On failure the function returns before uid and key are assigned, so the caller's strings
    // keep their old values.
    if (const int status = runOperation(kOp, "create", command, kUidAndKey, first, rest, debug); status != 0)
        return status;
    uid = first;
    key = Bin2Hex(rest);
    log.writeAt(3, kOp, "Successfully created symetric key.");
    return 0;
}

int KMIPCmd::GetSymetricKey(const ProviderProperties& properties, const std::string& section,
                            const std::vector<Attribute>& attributes, const std::string& uid, std::string& key,
                            EvDebug* debug) {
    static constexpr const char* kOp = "GetSymetricKey";
    std::vector<std::string> args = {"--uuid", uid};
    appendAttributes(attributes, args);
    Command command;
    if (!buildCommand(properties, section, "get", args, command, debug)) return kStatusFailed;
    KeyLog log(0, debug == nullptr, debug);
    log.writeAt(3, kOp, "Getting symetric key with id [%s]...", uid.c_str());
    std::string first, rest;
    if (const int status = runOperation(kOp, "get", command, kKey, first, rest, debug); status != 0) return status;
    // Unlike a create, the answer to a get has the key in front, so it is taken from first and
    // rest goes unused.
    key = Bin2Hex(first);
    log.writeAt(3, kOp, "Successfully got symetric key.");
    return 0;
}

int KMIPCmd::RevokeSymetricKey(const ProviderProperties& properties, const std::string& section,
                               const std::string& uid, EvDebug* debug) {
    Command command;
    if (!buildCommand(properties, section, "revoke", {"--uuid", uid}, command, debug)) return kStatusFailed;
    std::string first, rest;
    // With kNothing, an answer carrying just a zero code is enough, and whatever else it holds is
    // dropped.
    return runOperation("RevokeSymetricKey", "revoke", command, kNothing, first, rest, debug);
}
