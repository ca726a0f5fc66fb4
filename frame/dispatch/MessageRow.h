#pragma once
// One row of the message table: the facts of a request code.
#include <cstddef>
#include <cstdint>

#include "frame/dispatch/RequestFields.h"

enum class HandlerArgument {
    Request,    // the handler receives the request record itself
    Arguments,  // the dispatcher fills an argument record from the request
    None,       // the handler takes nothing; the request is not read
    Inline,     // the dispatcher answers itself
};

// A row whose request is a record: its size comes with the binding.
constexpr size_t kSizeFromBinding = SIZE_MAX;

struct MessageRow {
    uint64_t code = 0;
    const char* timingName = nullptr;      // null: the request is neither timed nor counted
    HandlerArgument argument = HandlerArgument::Request;  // what the handler receives
    uint64_t replyCode = 0;  // every reply to the code, its binding's too
    // Bytes of the request that are read, where the row alone tells; a request
    // record's size comes with its binding.
    size_t requestSize = kSizeFromBinding;

    constexpr bool readsRequest() const { return argument != HandlerArgument::None; }
};
