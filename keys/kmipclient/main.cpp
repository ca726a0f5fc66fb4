// KMIPClient: creates, gets and revokes the archive manager's master keys on
// a KMIP server and prints one answer line (KmipClient.h). It always exits 0
// once it printed that line, which tells success or failure.
#include <openssl/crypto.h>

#include <csignal>
#include <iostream>

#include "keys/kmipclient/ClientOptions.h"
#include "keys/kmipclient/ConfigFile.h"
#include "keys/kmipclient/KmipClient.h"
#include "keys/kmipclient/TlsChannel.h"

namespace {

using namespace kmip;

Answer run(const ClientOptions& options, ToolLog& log) {
    Connection connection = options.connection;
    std::string error;
    if (!options.configFile.empty() && !readConfigSection(options.configFile, options.section, connection, error))
        throw ToolError{code::kUsage, error};
    std::string passPhrase;
    if (options.passPhraseFromInput) {
        std::getline(std::cin, passPhrase);
        if (!passPhrase.empty() && passPhrase.back() == '\r') passPhrase.pop_back();
    }
    TlsChannel channel;
    const bool opened = channel.open(connection, passPhrase, error);
    OPENSSL_cleanse(passPhrase.data(), passPhrase.size());
    if (!opened) throw ToolError{code::kConnection, error};
    log.write(options.operation + " at " + connection.hostname + ":" + std::to_string(connection.port));
    KmipClient client([&channel](const std::string& request, std::string& reply, std::string& failure) {
        return channel.exchange(request, reply, failure);
    }, log);
    if (options.operation == "create") return client.create(options.algorithm, options.length, options.attributes);
    if (options.operation == "get") return client.get(options.uid, options.attributes);
    return client.revoke(options.uid);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a server that hangs up is a failed exchange, not the end of the tool
    ClientOptions options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cout << answerLine({code::kUsage, error}) << std::flush;
        return 0;
    }
    ToolLog log(options.logFile, options.section, options.stealth);
    std::cout << answerLine(answerOf([&] { return run(options, log); }, log)) << std::flush;
    return 0;
}
