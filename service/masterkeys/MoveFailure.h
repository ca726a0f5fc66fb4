#pragma once
// The line that a rotation of a copy's or a company's private key writes when
// the move to the new master key stopped.
#include "service/masterkeys/MasterKeyMove.h"

class EvDebug;

namespace amhx::masterkeys {

// Writes under tag the line of the step where the move of the private key of
// the owner ("copy" or "company") stopped; returns the status to return.
int moveFailure(EvDebug& log, const char* tag, const char* owner, int ownerId, const MoveResult& result);

}  // namespace amhx::masterkeys
