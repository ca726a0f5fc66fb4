#pragma once
// How a handler answers with a list: collect the rows first, then build the
// entry array, send once, and free everything the reply points to.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"

namespace amhx {

// An allocated copy of a text for a reply; an absent value is sent as "".
// A failed copy leaves the text null.
inline char* replyText(const char* text) { return strdup(text ? text : ""); }

// The list header of a reply record: its count, entry pointer and status word.
template <class Count, class Entry, class Status>
struct ListReplyFields {
    Count& count;
    Entry*& entries;
    Status& status;
};
// Spelt out for compilers without deduction for aggregates (clang 14).
template <class Count, class Entry, class Status>
ListReplyFields(Count&, Entry*&, Status&) -> ListReplyFields<Count, Entry, Status>;

// Sends a list reply for the collected rows: count 0 and status 2 when the
// rows could not be read, status 1 when none qualified, 0x1000000A when the
// array cannot be allocated, else the filled entries with status 0. After the
// send, freeEntry releases the texts of each entry and the array is freed.
// Returns 2, 0, 0x1000000A or 0. The caller's function, file and line (for the
// log) come from the compiler's builtins, which every compiler of the project
// has (clang 14 cannot build std::source_location).
template <class Entry, class Row, class Count, class Status, class Fill, class FreeEntry>
int sendListReply(ArchiveManagerHX& hx, uint64_t replyCode, void* reply, size_t replySize,
                  ListReplyFields<Count, Entry, Status> fields, bool readFailed, const std::vector<Row>& rows,
                  Fill fill, FreeEntry freeEntry, const char* function = __builtin_FUNCTION(),
                  const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    fields.count = 0;
    fields.entries = nullptr;
    if (readFailed || rows.empty()) {
        fields.status = readFailed ? kStatusFailed : kStatusNothingFound;
        hx.sendReply(replyCode, reply, replySize);
        return readFailed ? static_cast<int>(kStatusFailed) : 0;
    }
    auto* entries = static_cast<Entry*>(std::malloc(rows.size() * sizeof(Entry)));
    if (!entries) {
        hx.log().Debug(function, ":%s:%u: Out of memory", file, line);
        fields.status = kStatusOutOfMemory;
        hx.sendReply(replyCode, reply, replySize);
        return static_cast<int>(kStatusOutOfMemory);
    }
    std::memset(static_cast<void*>(entries), 0, rows.size() * sizeof(Entry));
    for (size_t i = 0; i < rows.size(); ++i) fill(entries[i], rows[i]);
    fields.count = static_cast<Count>(rows.size());
    fields.entries = entries;
    fields.status = kStatusSuccess;
    hx.sendReply(replyCode, reply, replySize);
    for (size_t i = 0; i < rows.size(); ++i) freeEntry(entries[i]);
    std::free(entries);
    fields.count = 0;
    fields.entries = nullptr;
    return 0;
}

}  // namespace amhx
