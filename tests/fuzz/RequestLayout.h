#pragma once
// Where a request record keeps its pointers, found by the compiler's dump of
// the record filled with marks that tell each field's offset: texts, arrays
// of numbers, arrays of records, and the counts that size those arrays.
// Built with clang only (the fuzz target's compiler).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

struct RequestLayout {
    std::vector<size_t> texts;
    std::vector<size_t> numberArrays;
    std::vector<size_t> recordArrays;
    std::vector<size_t> nulls;       // pointers to what only an in-process caller has (a transaction, ...)
    std::vector<size_t> counts32, counts64;
};

struct ServedRequest {
    uint64_t code;
    size_t size;
    RequestLayout layout;
};

namespace layoutscan {
// Fills the record's bytes with the marks.
void mark(void* record, size_t size);
// Called by the dump for each line: reads the fields' marks into layout.
int onLine(const char* format, ...);
RequestLayout& current();
}  // namespace layoutscan

// The fields of one record type (not those of its bases) into the current layout.
template <class Record>
void scanFields() {
    static_assert(std::is_trivially_copyable_v<Record>, "a request record is plain bytes and pointers");
    Record record;
    layoutscan::mark(&record, sizeof record);
    __builtin_dump_struct(&record, &layoutscan::onLine);
}

// A request record and the chain of its bases, each at the start of the one
// that derives from it: the dump leaves bases out.
template <class Req, class... Bases>
ServedRequest served(uint64_t code) {
    layoutscan::current() = {};
    scanFields<Req>();
    (scanFields<Bases>(), ...);
    return {code, sizeof(Req), layoutscan::current()};
}

inline ServedRequest servedWords(uint64_t code, size_t size, std::initializer_list<int> textFields) {
    ServedRequest r{code, size, {}};
    for (int field : textFields) r.layout.texts.push_back(static_cast<size_t>(field - 1) * 8);
    return r;
}

inline ServedRequest servedEmpty(uint64_t code) { return {code, 0, {}}; }
