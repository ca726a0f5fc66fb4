#pragma once
// The service object of the archive manager. The host builds one per session
// and calls post for every request; in-process callers build one without a
// session and call its methods with argument and result records.
//
// Its handler methods come from many areas. Each area declares its members in
// its own fragment under frame/handlers/ (included in the class body below) and
// defines them under service/<area>/; the fragment has the name of the area's
// folder. A fragment names the record types it uses as "struct X" so that it
// needs no header: such a name declares the record at namespace scope. A
// handler of a request code is bound to the code's row in the area's
// Bindings.cpp (frame/dispatch/MessageBinding.h).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame/ZkPostMessageSubsystem.h"
#include "frame/timing/mapDetail.h"
#include "platform/base/ArchBaseError.h"
#include "platform/jobs/JobEnums.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"

class DBtran;
class MessageBindings;
struct MessageBinding;
struct MessageRow;
template <int Version>
struct ZKA_GetAfileByNameReq;  // the by-name requests, service/archfiles/AfileByNameMsgs.h
template <int Form>
struct ZKA_GetAfileEncKeyListReq;  // the data-key list requests and replies, keys/datakeys/AfileEncKey.h
template <class Entry>
struct ZKA_GetAfileEncKeyListResp;
struct ZKA_AfileEncKey_t;
struct ZKA_EncKeyAFiles_t;
namespace App {
enum WildcardDIPProcessRequestType : int;  // service/policycreation/WildcardDIPWorkqueueParams.h
}

class ArchiveManagerHX : public ZkPostMessageSubsystem, public ArchBaseError {
public:
    // A null session selects in-process mode for the object's whole life.
    explicit ArchiveManagerHX(ZkSessionSend* session);
    ~ArchiveManagerHX() override;

    // Serves one request of the message table; the second number is not used.
    // Returns 1 in every case.
    int post(uint64_t code, uint64_t second, zksDatabuf* buffer) override;
    // The same, with the given bindings in place of the service areas'.
    int postFrom(const MessageBindings& bindings, uint64_t code, zksDatabuf* buffer);

    // Sends one reply record (or, with a null record, a reply without data) on
    // the session with the reply group: 1 when sent, 0 when not (also without
    // a session).
    int sendReply(uint64_t replyCode, void* record, size_t size);
    // Sends the reply of the request being served on its row's reply code: 1
    // when sent, 0 when not (also without a request being served).
    int sendRequestReply(void* record, size_t size);

    // Where a method writes its debug lines: the per-request log while post
    // runs, the object's own event log otherwise.
    EvDebug& log();
    // The object's own event log, whatever the session: operator events, and
    // the debug lines that always go there.
    EvEvent& events() { return m_event; }
    bool inProcess() const { return m_noSession != 0; }
    const EvDebug* requestLog() const { return m_debug; }

    // Process-wide diagnostic switch: -1 not read yet, 0 off, 1 on. Handlers
    // write their detail lines when it is above 0.
    static std::atomic<int> diagnosticLogging;
    // Reads the switch once per process (per settings generation) and, when
    // on, opens the timing log and seeds the timing table.
    static void setDiagnosticLogging();
    // Records one handler time under a message name.
    static void setPerfCounters(const std::string& name, double seconds);
    // Writes the timing table when more than 150 seconds have passed since it
    // was last written.
    static void dumpPerfResultToLog();
    // A copy of the timing table, by message name.
    static std::map<std::string, mapDetail> perfTable();

    // ---- Handlers and helpers, one block per area ----
#include "frame/handlers/afilecopyinfo.inc"
#include "frame/handlers/afilequeries.inc"
#include "frame/handlers/archfilecopies.inc"
#include "frame/handlers/archfilecreation.inc"
#include "frame/handlers/archfiledeletion.inc"
#include "frame/handlers/archfiles.inc"
#include "frame/handlers/chunks.inc"
#include "frame/handlers/common.inc"
#include "frame/handlers/datapath.inc"
#include "frame/handlers/db2logs.inc"
#include "frame/handlers/joblistings.inc"
#include "frame/handlers/jobviews.inc"
#include "frame/handlers/deploymentkeys.inc"
#include "frame/handlers/joblookups.inc"
#include "frame/handlers/keyexchange.inc"
#include "frame/handlers/keyrequests.inc"
#include "frame/handlers/listmessages.inc"
#include "frame/handlers/lookups.inc"
#include "frame/handlers/masterkeys.inc"
#include "frame/handlers/mediaagentqueries.inc"
#include "frame/handlers/mediaagents.inc"
#include "frame/handlers/passphrases.inc"
#include "frame/handlers/policy.inc"
#include "frame/handlers/policycreation.inc"
#include "frame/handlers/policydeletion.inc"
#include "frame/handlers/policyupdates.inc"
#include "frame/handlers/recoverystats.inc"
#include "frame/handlers/restorelookups.inc"
#include "frame/handlers/restorechains.inc"
#include "frame/handlers/saplistings.inc"
#include "frame/handlers/siloarchiving.inc"
#include "frame/handlers/snapchecks.inc"

private:
    friend class RequestLogScope;
    void serve(const MessageRow& row, const MessageBinding& binding, zksDatabuf* buffer);
    void rejectBadRequest(const MessageRow& row, const MessageBinding& binding, zksDatabuf* buffer);

    EvDebugFileInstance m_debugFileInstance;
    EvDebug* m_debug = nullptr;  // the per-request log, only while post runs
    const MessageRow* m_row = nullptr;  // the row of the request being served
    int m_noSession = 0;
    EvEvent m_event;
};
