/*
 * Keeps the process-wide registry of bindings from request code to handler and compares it with
 * the message table. Registrars fill it through bind, find serves look-ups by code, and check
 * turns each disagreement into a line of text without changing anything.
 */
#include "frame/dispatch/MessageBinding.h"

#include <algorithm>
#include <cstdio>

#include "frame/dispatch/MessageTable.h"

namespace {
std::string codeText(uint64_t code) {
    char text[24];
    // Pads to eight hex digits, as the table writes its codes; the widest 64-bit value needs 18
    // characters and the terminator, which fits in 24.
    std::snprintf(text, sizeof(text), "0x%08llx", static_cast<unsigned long long>(code));
    return text;
}

// What is wrong with one binding against its row, if anything.
std::string faultOf(const MessageBinding& binding, const MessageRow* row) {
    const std::string code = codeText(binding.code);
    // Has to come first, because the later tests read the row.
    if (!row) return "code " + code + " is bound but the message table has no row for it";
    if (!binding.call) return "code " + code + " is bound without an invoker";
    if (!row->readsRequest() && binding.requestSize != 0)
        return "code " + code + " reads no request but is bound with a request size";
    // Rows of request records hold kSizeFromBinding and have no size to compare.
    if (row->requestSize != kSizeFromBinding && binding.requestSize != row->requestSize)
        return "code " + code + " is bound with request size " + std::to_string(binding.requestSize) +
               ", its row reads " + std::to_string(row->requestSize);
    return "";
}
}  // namespace

void MessageBindings::bind(const MessageBinding& binding) {
    // The first binding stays in force; each further attempt is noted, so a code bound three times
    // gives two lines in check.
    if (!m_bound.emplace(binding.code, binding).second) m_boundTwice.push_back(binding.code);
}

const MessageBinding* MessageBindings::find(uint64_t code) const {
    auto it = m_bound.find(code);
    return it == m_bound.end() ? nullptr : &it->second;
}

std::vector<std::string> MessageBindings::check(const MessageTable& table) const {
    std::vector<std::string> faults;
    for (uint64_t code : m_boundTwice) faults.push_back("code " + codeText(code) + " is bound twice");
    std::vector<uint64_t> codes;
    for (const auto& entry : m_bound) codes.push_back(entry.first);
    std::sort(codes.begin(), codes.end());  // faults in code order
    for (uint64_t code : codes) {
        std::string fault = faultOf(m_bound.at(code), table.find(code));
        if (!fault.empty()) faults.push_back(std::move(fault));
    }
    return faults;
}

MessageBindings& messageBindings() {
    // Built on the first call, so a registrar that runs during static initialisation finds it
    // ready, whatever the order of the source files.
    static MessageBindings bindings;
    return bindings;
}

MessageBindingRegistrar::MessageBindingRegistrar(std::initializer_list<MessageBinding> bindings) {
    for (const MessageBinding& binding : bindings) messageBindings().bind(binding);
}
