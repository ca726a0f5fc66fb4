/*
 * Keeps a mutex-guarded, process-wide list of pending faults that the inject functions append to
 * and take() consumes one at a time. The atomic flag mirrors whether the list is non-empty, and
 * each change to the list updates it while the lock is still held.
 */
#include "platform/db/DBFaults.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace zk::db::faults {
namespace {

struct Fault {
    Point point;
    int code;
    std::string object;
    int passes = 0;
};

struct Faults {
    std::mutex lock;
    std::vector<Fault> pending;
    std::atomic<bool> any{false};  // spares the lock on every fetch when none is pending
};

Faults& faults() {
    static Faults f;
    return f;
}

}  // namespace

void injectNext(Point point, int code, const std::string& object) { injectAfter(point, 0, code, object); }

void injectAfter(Point point, int passes, int code, const std::string& object) {
    Faults& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.pending.push_back({point, code, object, passes});
    f.any = true;
}

int take(Point point, const std::string& object) {
    Faults& f = faults();
    if (!f.any.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> guard(f.lock);
    for (auto it = f.pending.begin(); it != f.pending.end(); ++it) {
        if (it->point != point) continue;
        // Only Call faults are matched by object; at other points the oldest pending fault applies
        // whatever object it names.
        if (point == Point::Call && it->object != object) continue;
        // With passes 2, two matching takes return 0 and the third returns the code. Faults queued
        // later for the same match wait, untouched, until this one has fired.
        if (it->passes > 0) {
            --it->passes;
            return 0;
        }
        int code = it->code;
        f.pending.erase(it);
        f.any = !f.pending.empty();
        return code;
    }
    return 0;
}

void clearAll() {
    Faults& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.pending.clear();
    f.any = false;
}

}  // namespace zk::db::faults
