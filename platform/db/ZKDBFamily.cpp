#include "platform/db/ZKDBFamily.h"

#include <cstdlib>

namespace {

char* duplicate(const char* text) { return text ? strdup(text) : nullptr; }

}  // namespace

void zkdbAssignRecord(const ZKDBFamilyDesc& desc, void* to, const void* from) {
    if (to == from) return;
    auto* dst = static_cast<char*>(to);
    auto* src = static_cast<const char*>(from);
    for (int i = 0; i < desc.columnCount; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        switch (c.letter) {
            case 'i': std::memcpy(dst + c.offset, src + c.offset, sizeof(int)); break;
            case 'b':
            case 'x': std::memcpy(dst + c.offset, src + c.offset, sizeof(long long)); break;
            case 'f': std::memcpy(dst + c.offset, src + c.offset, sizeof(float)); break;
            case 't':
                *reinterpret_cast<DB_DATETIME*>(dst + c.offset) = *reinterpret_cast<const DB_DATETIME*>(src + c.offset);
                break;
            default:
                if (c.size == 0) {
                    char*& owned = *reinterpret_cast<char**>(dst + c.offset);
                    char* copy = duplicate(*reinterpret_cast<char* const*>(src + c.offset));
                    std::free(owned);
                    owned = copy;
                } else {
                    size_t n = strnlen(src + c.offset, c.size - 1);
                    std::memmove(dst + c.offset, src + c.offset, n);
                    dst[c.offset + n] = 0;
                }
        }
    }
}

void zkdbFreeOwnedTexts(const ZKDBFamilyDesc& desc, void* record) {
    for (int i = 0; i < desc.columnCount; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        if ((c.letter == 's' || c.letter == 'u') && c.size == 0) {
            char*& owned = *reinterpret_cast<char**>(static_cast<char*>(record) + c.offset);
            std::free(owned);
            owned = nullptr;
        }
    }
}
