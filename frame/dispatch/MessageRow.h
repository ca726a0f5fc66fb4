#pragma once
// One row of the message table: the facts of a request code and, once its
// handler is built, how the dispatcher calls it.
#include <cstddef>
#include <cstdint>

#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/RequestFields.h"
#include "frame/records/Status.h"

enum class HandlerArgument {
    Request,    // the handler receives the request record itself
    Arguments,  // the dispatcher fills an argument record from the request
    None,       // the handler takes nothing; the request is not read
    Inline,     // the dispatcher answers itself
};

// Calls the handler of a row with the request's data (null for None).
using Invoker = void (*)(ArchiveManagerHX& hx, const MessageRow& row, void* request);
// Sends the row's reply with status 34 for a request too short to read.
using BadRequestReply = void (*)(ArchiveManagerHX& hx, const MessageRow& row);

constexpr size_t kSizeNotYetKnown = SIZE_MAX;

struct MessageRow {
    uint64_t code;
    const char* timingName;      // null: the request is neither timed nor counted
    const char* handler;         // the member of ArchiveManagerHX that serves it
    HandlerArgument argument;
    const char* argumentRecord;  // what the handler receives
    int subsystem;               // the area that specifies the handler
    uint64_t replyCode;
    const char* replyRecord;     // null: a reply without data
    size_t requestSize;          // bytes of the request that are read (an unknown size reads nothing)
    Invoker call;                // null: not built yet, served as an unknown code
    BadRequestReply badRequest;  // null: a bad request is logged and not answered

    bool served() const { return call != nullptr; }
    constexpr bool readsRequest() const { return argument != HandlerArgument::None; }
};

// ---- Binding a built handler to its row ----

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
