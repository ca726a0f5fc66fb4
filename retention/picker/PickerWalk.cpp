#include "retention/picker/PickerWalk.h"

#include <utility>

namespace amhx::retention::picker {

PickerWalk::PickerWalk(long long firstBoundary, const WalkVariant& variant, StepBack stepBack, Pick pick)
    : m_variant(variant), m_stepBack(std::move(stepBack)), m_pick(std::move(pick)), m_first(firstBoundary) {}

// Appends boundaries one period back until startDate lies at or after the
// oldest. A step that fails or does not move the time would extend the list
// for ever: the walk ends instead.
int PickerWalk::extendTo(long long startDate) {
    if (m_bounds.empty()) {
        m_bounds.push_back(m_first);
        long long t = m_first;
        if (m_stepBack(t) != 0 || t >= m_first) return kWalkEnded;
        m_bounds.push_back(t);
        m_oldest = 1;
    }
    const std::size_t before = m_bounds.size();
    while (startDate < m_bounds.back()) {
        long long t = m_bounds.back();
        if (m_stepBack(t) != 0 || t >= m_bounds.back()) return kWalkEnded;
        m_bounds.push_back(t);
    }
    if (m_bounds.size() != before) m_oldest = m_bounds.size() - 1;
    return 0;
}

// The first row of a subclient places the cursor; an already picked first row
// moves the oldest period in use past the periods that job covers and is not
// offered itself. False when the row is passed over.
bool PickerWalk::enterSubclient(const Candidate& row) {
    if (m_started && (m_variant.singleList || row.appId == m_appId)) return true;
    m_started = true;
    m_appId = row.appId;
    if (m_variant.oldestPerSubclient) m_oldest = m_bounds.size() - 1;
    const bool selected = !m_variant.singleList && row.selected != 0;
    if (selected)
        while (m_oldest != 0 && row.startDate >= m_bounds[m_oldest]) --m_oldest;
    m_cursor = m_variant.lastFull ? static_cast<std::size_t>(m_variant.lastFullFirstCursor) : m_oldest;
    return !selected;
}

// Newest first: the row is the latest job of the period under the cursor when
// it lies in it; the cursor then moves to the period after the row's.
bool PickerWalk::takeLastFull(long long s) {
    if (!(m_cursor <= m_oldest && m_bounds[m_oldest] <= s && s < m_bounds[m_cursor])) return false;
    ++m_cursor;
    while (m_cursor <= m_oldest && s < m_bounds[m_cursor]) ++m_cursor;
    return true;
}

// Oldest first: the row is the earliest job of the period under the cursor
// when it lies at or after its begin; the cursor then moves past its period.
bool PickerWalk::takeFirstFull(long long s) {
    if (m_cursor == 0 || s < m_bounds[m_cursor]) return false;
    --m_cursor;
    while (m_cursor != 0 && s >= m_bounds[m_cursor]) --m_cursor;
    return true;
}

int PickerWalk::offer(const Candidate& row) {
    if (extendTo(row.startDate) != 0) return kWalkEnded;
    if (!enterSubclient(row)) return 0;
    const bool taken = m_variant.lastFull ? takeLastFull(row.startDate) : takeFirstFull(row.startDate);
    if (!taken) return 0;
    const int rc = m_pick(row);
    if (rc == 0) return 0;
    if (!m_variant.pickAfterFailure) return rc;
    if (m_firstFailure == 0) m_firstFailure = rc;
    return 0;
}

}  // namespace amhx::retention::picker
