#pragma once
// The three operations of the client tool on a KMIP server, each ending in
// the answer that the tool prints after "ErrorCode=":
//   create: Create a symmetric key, write its attributes, activate it when
//           its "Activation Date" is not in the future, and Get it: "0 <UID> <hex key>"
//   get:    Get the key, then write its attributes (Modify Attribute, or
//           Add Attribute when the key has none of that name): "0 <hex key>"
//   revoke: Revoke the key as superseded: "0"
// Attributes are written only when the server lists the operation that
// writes them (Query); otherwise the log says which were not kept.
// A failure answers "<code> <reason>": the server's result reason, or one of
// the tool's own codes below.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "keys/kmipclient/KmipMessages.h"
#include "keys/kmipclient/ToolLog.h"

namespace kmip {

namespace code {
constexpr int kUsage = 1001;       // the command line or the configuration file is not one the tool runs
constexpr int kConnection = 1002;  // no TLS connection to the server, or no reply within the time-out
constexpr int kProtocol = 1003;    // the server's reply is malformed or lacks what the operation needs
}  // namespace code

struct Answer {
    int code = 0;
    std::string text;
};

// Thrown inside the operations; turned into the failure answer.
struct ToolError {
    int code;
    std::string message;
};

// Sends one encoded request and fills the encoded reply; false with a reason.
using Exchange = std::function<bool(const std::string& request, std::string& reply, std::string& error)>;

class KmipClient {
public:
    KmipClient(Exchange exchange, ToolLog& log) : exchange(std::move(exchange)), log(log) {}

    Answer create(int cipherType, int length, const std::vector<Attribute>& attributes);
    Answer get(const std::string& uid, const std::vector<Attribute>& attributes);
    Answer revoke(const std::string& uid);

private:
    // The reply of one operation; a failure is thrown when mustSucceed.
    Reply call(uint32_t operation, Item payload, bool mustSucceed = true);
    std::string keyOf(const std::string& uid);
    void writeAttributes(const std::string& uid, const std::vector<Attribute>& attributes, bool replace);
    const std::set<uint32_t>& serverOperations();

    Exchange exchange;
    ToolLog& log;
    std::set<uint32_t> operations;
    bool queried = false;
};

// Runs an operation, turning a thrown ToolError into its answer.
Answer answerOf(const std::function<Answer()>& operation, ToolLog& log);

// The answer as the tool prints it: "ErrorCode=<code>[ <text>]" on one line.
std::string answerLine(const Answer& answer);

}  // namespace kmip
