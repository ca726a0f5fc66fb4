#pragma once
// The picking walk of the job-property pickers: candidate jobs of a policy,
// one subclient after the other, matched against the period boundaries built
// backwards from a first boundary, taking the first full backup of each
// period (rows oldest first) or the last (rows newest first).
//
// The boundary list is newest first; period i lies from boundary i
// (inclusive) to boundary i - 1 (exclusive). The list grows as older rows
// arrive. A subclient whose first row is already picked has nothing picked in
// the periods that job covers.
#include <functional>
#include <vector>

namespace amhx::retention::picker {

// What offer answers when the boundary list cannot be extended.
inline constexpr int kWalkEnded = -1;

// One candidate row of a picking procedure.
struct Candidate {
    int appId = 0;
    int jobId = 0;
    int quadrelId = 0;
    long long startDate = 0;
    int selected = 0;  // non-zero: already picked
};

// What the pickers change in the walk.
struct WalkVariant {
    bool lastFull = false;  // rows newest first, the latest job of each period
    // Each subclient starts from the oldest boundary built so far (else from
    // where the subclient before left the oldest index).
    bool oldestPerSubclient = false;
    // A failed pick is remembered and the walk goes on (else it ends the walk).
    bool pickAfterFailure = false;
    // Rows are one subclient's list: no change of subclient, no picked mark.
    bool singleList = false;
    // Where the last-full cursor starts on each subclient.
    int lastFullFirstCursor = 0;
};

class PickerWalk {
public:
    // Steps a boundary one period back: 0 with t moved, anything else leaves t.
    using StepBack = std::function<int(long long& t)>;
    // Picks one job: 0, or the failure.
    using Pick = std::function<int(const Candidate& job)>;

    PickerWalk(long long firstBoundary, const WalkVariant& variant, StepBack stepBack, Pick pick);

    // Offers the next row: 0 to go on; -1 when the boundary list cannot be
    // extended (a step back fails or does not move the time), which ends the
    // walk; a pick's failure when it ends the walk.
    int offer(const Candidate& row);
    // After the last row: 0, or the first failed pick of a walk that picks
    // after failures.
    int result() const { return m_firstFailure; }
    const std::vector<long long>& boundaries() const { return m_bounds; }

private:
    int extendTo(long long startDate);
    bool enterSubclient(const Candidate& row);
    bool takeLastFull(long long s);
    bool takeFirstFull(long long s);

    WalkVariant m_variant;
    StepBack m_stepBack;
    Pick m_pick;
    long long m_first;
    std::vector<long long> m_bounds;
    bool m_started = false;
    int m_appId = 0;
    std::size_t m_oldest = 0;
    std::size_t m_cursor = 0;
    int m_firstFailure = 0;
};

}  // namespace amhx::retention::picker
