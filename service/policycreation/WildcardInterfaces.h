#pragma once
// Interface texts that name a set of network interfaces rather than one: a
// text with "/" names a network by its prefix length, one with "*" a pattern.
// Exported for the server's other components.
#include <string>

// Wildcard type of one interface text: 2 when it contains "*", else 1 when it
// contains "/", else 0 (a plain interface, or none).
int getWildcardInterfaceTypeFromInterface(const std::string& interfaceText);

// Wildcard type of one end of a pair from the pair's flags (isSource non-zero
// for the source end): 1 for the "/" bit, else 2 for the "*" bit, else 0.
int getWildcardInterfaceTypeFromFlags(int flags, int isSource);

// The flags of a pair with these interface texts: 1 the source contains "/",
// 2 the source contains "*", 4 the destination contains "/", 8 the
// destination contains "*".
int computeArchPipeLineFlags(const std::string& srcInterface, const std::string& destInterface);
