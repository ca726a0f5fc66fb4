#pragma once
// The mutation points of one statement: each a small change that a test of
// the statement's users should notice. Only statements that read or change
// rows have points. They are numbered in the order of the text, one group of
// kinds after another in the order the kinds came into the pass: a kind added
// later numbers its points after all the others', so that the ids of the
// earlier points (those the equivalents file names) stay as they were.
#include <string>
#include <vector>

#include "platform/db/mutation/SqlStatement.h"

namespace zk::db::mutation {

enum class MutationKind {
    AndOperandTrue,   // X AND Y: X becomes (X OR 1), in a WHERE, ON or HAVING
    OrOperandFalse,   // X OR Y: X becomes (X AND 0), likewise
    ComparisonFlipped,  // = and <>, < and <=, > and >=
    InMemberDropped,  // x IN (a, b, c) loses one member
    OrderDescending,  // an ORDER BY term that sorts up sorts down
    NumberMoved,      // a number literal grows by one
    // The second group.
    SelectSwapped,   // two neighbouring result columns of a SELECT trade places
    SetItemDropped,  // one item of a SET list of two or more goes
    ValuesSwapped,   // two neighbouring values of a row of a VALUES list trade places
};

// The name of a kind in the record and the driver's report ("and-true", ...).
const char* kindName(MutationKind kind);

// One change of the text: the bytes [begin, end) become text.
struct Edit {
    size_t begin;
    size_t end;
    std::string text;
};

struct MutationPoint {
    MutationKind kind;
    std::vector<Edit> edits;  // in the order of the text, apart
    std::string before;  // the part of the statement changed, and what it becomes
    std::string after;
};

std::vector<MutationPoint> mutationPoints(const SqlStatement& statement);
// The statement's text with the point's change made.
std::string mutatedText(const SqlStatement& statement, const MutationPoint& point);

}  // namespace zk::db::mutation
