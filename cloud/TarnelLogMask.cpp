// Texts fit for a log line: the string values of the members that hold
// secrets are replaced by "***", wherever they stand in the text.
#include "cloud/AMTarnel.h"

namespace {

constexpr const char* kSecretMembers[] = {"password", "secret", "tarnelToken", "certificate"};
constexpr const char* kBlanks = " \t\r\n";

// Where the string value of the member whose key ends before keyEnd begins
// (after its opening quote), or npos when the key is not followed by one.
size_t valueStart(const std::string& text, size_t keyEnd) {
    size_t at = text.find_first_not_of(kBlanks, keyEnd);
    if (at == std::string::npos || text[at] != ':') return std::string::npos;
    at = text.find_first_not_of(kBlanks, at + 1);
    return at != std::string::npos && text[at] == '"' ? at + 1 : std::string::npos;
}

// The closing quote of the string value that begins at start; the end of the
// text when it is cut off.
size_t valueEnd(const std::string& text, size_t start) {
    for (size_t at = start; at < text.size(); ++at) {
        if (text[at] == '\\') ++at;
        else if (text[at] == '"') return at;
    }
    return text.size();
}

}  // namespace

std::string AMTarnel::maskPasswordForLogging(const std::string& text) {
    std::string copy = text;
    for (const char* member : kSecretMembers) {
        const std::string key = std::string("\"") + member + "\"";
        for (size_t at = copy.find(key); at != std::string::npos; at = copy.find(key, at + key.size())) {
            const size_t start = valueStart(copy, at + key.size());
            if (start != std::string::npos) copy.replace(start, valueEnd(copy, start) - start, "***");
        }
    }
    return copy;
}
