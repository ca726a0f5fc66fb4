/*
 * Turns command-line arguments into ClientOptions and refuses a set that does not fit together.
 * parseOptions walks the arguments once, hands each name to the helper for its kind of value, and
 * leaves rules that span several options to checkComplete at the end. Failures come back as false
 * with a reason in error, and options may then be partly filled. Pass error in empty, because some
 * helpers take an empty error as success.
 */
#include "keys/kmipclient/ClientOptions.h"

#include <charconv>
#include <climits>
#include <map>

#include "keys/kmipclient/KmipProtocol.h"
#include "keys/kmipclient/Refuse.h"

namespace kmip {

namespace {

// The options that take one value, and where it goes.
std::string* textOption(const std::string& name, ClientOptions& options) {
    // Built anew on each call because it holds addresses inside the options passed in; a static
    // map would keep pointing into the first caller's object.
    const std::map<std::string, std::string*> texts = {
        {"--configSection", &options.section},   {"--logFile", &options.logFile},
        {"--operation", &options.operation},     {"--configFile", &options.configFile},
        {"--hostname", &options.connection.hostname}, {"--cert", &options.connection.cert},
        {"--key", &options.connection.key},      {"--ca", &options.connection.ca},
        {"--uuid", &options.uid},
    };
    const auto found = texts.find(name);
    return found == texts.end() ? nullptr : found->second;
}

// The options that take a number, its range, and where it goes; false with a reason for a bad value.
bool setNumber(const std::string& name, const std::string& value, ClientOptions& options, bool& known,
               std::string& error) {
    struct NumberOption {
        const char* name;
        int* field;
        long long low, high;
    };
    // The lower limits keep 0 out, which checkComplete reads as "not given" for all three. The
    // upper limits fit an int, so the cast below loses nothing.
    const NumberOption numbers[] = {
        {"--port", &options.connection.port, 1, 65535},
        {"--algorithm", &options.algorithm, 1, INT_MAX},
        {"--length", &options.length, 8, 65536},
    };
    for (const NumberOption& option : numbers) {
        if (name != option.name) continue;
        known = true;
        long long number = 0;
        if (!parseNumber(value, option.low, option.high, number)) {
            error = name + " needs a number from " + std::to_string(option.low) + " to " +
                    std::to_string(option.high) + ", not [" + value + "]";
            return false;
        }
        *option.field = static_cast<int>(number);
        return true;
    }
    // True with known false means "not a number option", which parseOptions reports as unknown. A
    // bad value is false with known true.
    known = false;
    return true;
}

// The first rule broken gives the reason, so the order decides which message the user sees.
bool checkComplete(const ClientOptions& options, std::string& error) {
    const Connection& c = options.connection;
    // The two differ for a partial set. With --hostname alone, any is true and all is false: next
    // to --configFile that is refused as a mix of forms, without it as incomplete.
    const bool anyExplicit = !c.hostname.empty() || c.port != 0 || !c.cert.empty() || !c.key.empty() || !c.ca.empty();
    const bool allExplicit = !c.hostname.empty() && c.port != 0 && !c.cert.empty() && !c.key.empty() && !c.ca.empty();
    if (options.operation != "create" && options.operation != "get" && options.operation != "revoke")
        error = "--operation must be create, get or revoke";
    else if (!options.configFile.empty() && anyExplicit)
        error = "--configFile replaces --hostname, --port, --cert, --key and --ca: give one form only";
    else if (options.configFile.empty() && !allExplicit)
        error = "give --hostname, --port, --cert, --key and --ca, or --configFile";
    else if (!options.configFile.empty() && options.section.empty())
        error = "--configFile needs --configSection";
    else if (options.operation == "create" && (options.algorithm == 0 || options.length == 0))
        error = "create needs --algorithm and --length";
    else if (options.operation != "create" && options.uid.empty())
        error = options.operation + " needs --uuid";
    else if (options.operation == "revoke" && !options.attributes.empty())
        error = "revoke takes no --attribute";
    return error.empty();
}

}  // namespace

// The whole text must be the number: "12x" stops before its end, and " 12" and "+5" do not parse
// at all. Overflow is refused as well, and value changes only on success.
bool parseNumber(const std::string& text, long long low, long long high, long long& value) {
    long long parsed = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool makeAttribute(const std::string& type, const std::string& name, const std::string& value, Attribute& attribute,
                   std::string& error) {
    long long number = 0;
    attribute.name = name;
    if (name.empty()) {
        error = "an attribute needs a name";
    } else if (type == "TEXT_STRING") {
        attribute.value = Item::text(tag::AttributeValue, value);
    } else if (type == "INTEGER" && parseNumber(value, INT32_MIN, INT32_MAX, number)) {
        attribute.value = Item::integer(tag::AttributeValue, static_cast<int32_t>(number));
    } else if (type == "DATE_TIME" && parseNumber(value, 0, LLONG_MAX, number)) {
        attribute.value = Item::dateTime(tag::AttributeValue, number);
    } else if (type == "INTEGER" || type == "DATE_TIME") {
        // Reached when the type is known but parseNumber refused the value, such as INTEGER with
        // 2147483648, one above INT32_MAX, or DATE_TIME with -1.
        error = "attribute [" + name + "] of type " + type + " needs a number, not [" + value + "]";
    } else {
        error = "attribute [" + name + "] has type [" + type + "]: use TEXT_STRING, INTEGER or DATE_TIME";
    }
    return error.empty();
}

bool kmipAlgorithm(int cipherType, uint32_t& algorithm) {
    // Cipher types without a KMIP algorithm (1, Serpent 4, GOST 8) are left out.
    static const std::map<int, uint32_t> algorithms = {
        {2, 0x10},  // Blowfish
        {3, 0x03},  // AES
        {5, 0x19},  // Twofish
        {6, 0x02},  // Triple DES
    };
    const auto found = algorithms.find(cipherType);
    // The caller's algorithm stays unchanged for a type not in the table: 3 gives 0x03, while 4
    // gives false.
    if (found == algorithms.end()) return false;
    algorithm = found->second;
    return true;
}

bool parseOptions(const std::vector<std::string>& args, ClientOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Arguments after this name, checked before any of them is read. In "--attribute INTEGER
        // x" it is 2, so the missing third value is refused and not read past the end.
        const size_t left = args.size() - i - 1;
        if (name == "--stealth") {
            options.stealth = true;
        } else if (name == "--attribute") {
            if (left < 3) return refuse(error, "--attribute needs a type, a name and a value");
            Attribute attribute;
            if (!makeAttribute(args[i + 1], args[i + 2], args[i + 3], attribute, error)) return false;
            options.attributes.push_back(std::move(attribute));
            // Skips the three values, and the loop's own step then reaches the next name: from 0
            // to 3, then 4.
            i += 3;
        } else if (name == "--passPhrase") {
            // A pass-phrase on the command line would be seen by everyone who lists processes.
            if (left < 1 || args[i + 1] != "-")
                return refuse(error, "--passPhrase takes only -: the pass-phrase is read from standard input");
            options.passPhraseFromInput = true;
            ++i;
        } else if (left < 1) {
            // Has to precede the look-ups below, which read the next argument. A last name without
            // a value therefore gets this message whether it is known or not.
            return refuse(error, "unknown option or missing value: " + name);
        } else if (std::string* text = textOption(name, options); text != nullptr) {
            *text = args[++i];
        } else {
            bool known = false;
            if (!setNumber(name, args[i + 1], options, known, error)) return false;
            if (!known) return refuse(error, "unknown option: " + name);
            ++i;
        }
    }
    // Checked only once everything is read, so options may come in any order.
    return checkComplete(options, error);
}

}  // namespace kmip
