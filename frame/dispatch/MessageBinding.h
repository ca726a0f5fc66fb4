#pragma once
// How a service area binds the rows of the message table that it serves: each
// area lists its bindings in one MessageBindingRegistrar of its own
// (service/<area>/Bindings.cpp), which enrols them when the library loads. The
// frame knows the areas only through what they enrol.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageRow.h"
#include "frame/records/Status.h"

struct MessageTable;

// Calls the handler of a row with the request's data (null for a row that
// reads nothing).
using Invoker = void (*)(ArchiveManagerHX& hx, const MessageRow& row, void* request);
// Answers a request too short to read.
using BadRequestReply = void (*)(ArchiveManagerHX& hx, const MessageRow& row);

struct MessageBinding {
    uint64_t code = 0;
    size_t requestSize = 0;       // bytes of the request that are read: sizeof the request record
    Invoker call = nullptr;
    BadRequestReply badRequest = nullptr;  // null: a bad request is logged and not answered
};

class MessageBindings {
public:
    // A second binding of a code is not taken; check reports it.
    void bind(const MessageBinding& binding);
    // The binding of a code, or null while the code is not served.
    const MessageBinding* find(uint64_t code) const;
    // One line per fault: a code bound twice, a code that the table lacks, a
    // request size other than the row's, a binding without an invoker.
    std::vector<std::string> check(const MessageTable& table) const;

private:
    // Looked up on every request: hashed, not ordered.
    std::unordered_map<uint64_t, MessageBinding> m_bound;
    std::vector<uint64_t> m_boundTwice;
};

// The bindings that the service areas enrolled.
MessageBindings& messageBindings();

struct MessageBindingRegistrar {
    MessageBindingRegistrar(std::initializer_list<MessageBinding> bindings);
};

// ---- Invokers and bad-request replies ----

template <class Req, int (ArchiveManagerHX::*Handler)(Req*)>
void callWithRequest(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    (hx.*Handler)(static_cast<Req*>(request));
}

template <int (ArchiveManagerHX::*Handler)()>
void callWithNothing(ArchiveManagerHX& hx, const MessageRow&, void*) {
    (hx.*Handler)();
}

template <class Args, class Ret, void (*Fill)(const RequestFields&, Args&),
          int (ArchiveManagerHX::*Handler)(Args*, Ret*)>
void callWithArguments(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    Args args;
    Fill(RequestFields(request), args);
    (hx.*Handler)(&args, nullptr);
}

template <class Resp, auto Status>
void replyBadParameter(ArchiveManagerHX& hx, const MessageRow& row) {
    Resp reply{};
    reply.*Status = amhx::kStatusBadParameter;
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}
