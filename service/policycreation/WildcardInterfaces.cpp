/*
 * Sorts interface texts into three wildcard types by the characters they contain, and packs the
 * findings for a source and destination pair into four flag bits, which can later be decoded one
 * end at a time without the texts.
 */
#include "service/policycreation/WildcardInterfaces.h"

namespace {

constexpr int kPlain = 0;
constexpr int kPrefix = 1;   // "/"
constexpr int kPattern = 2;  // "*"

bool contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The flag bits of one end: the "/" bit, then the "*" bit.
struct EndBits {
    int prefix;
    int pattern;
};
constexpr EndBits kSourceBits{1, 2};
constexpr EndBits kDestBits{4, 8};

int endFlags(const std::string& text, EndBits bits) {
    return (contains(text, '/') ? bits.prefix : 0) | (contains(text, '*') ? bits.pattern : 0);
}

}  // namespace

int getWildcardInterfaceTypeFromInterface(const std::string& interfaceText) {
    if (contains(interfaceText, '*')) return kPattern;
    return contains(interfaceText, '/') ? kPrefix : kPlain;
}

int getWildcardInterfaceTypeFromFlags(int flags, int isSource) {
    const EndBits bits = isSource ? kSourceBits : kDestBits;
    if (flags & bits.prefix) return kPrefix;
    return (flags & bits.pattern) ? kPattern : kPlain;
}

int computeArchPipeLineFlags(const std::string& srcInterface, const std::string& destInterface) {
    return endFlags(srcInterface, kSourceBits) | endFlags(destInterface, kDestBits);
}
