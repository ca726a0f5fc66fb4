/*
 * Holds the fixed facts of each request code in one sorted array and finds a row by binary search.
 * The compiler proves the order that the search relies on, so a misplaced or repeated code stops
 * the build instead of making a request unfindable. Data flows one way: kRows initialises kTable,
 * messageTable hands kTable out, and find returns a pointer to a row or null. The rows know
 * nothing of handlers; a MessageBinding with the same code supplies those, and
 * MessageBindings::check compares the two sides.
 */
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageTable.h"

#include <algorithm>

#include "frame/dispatch/MessageRow.h"

// The request codes of the archive manager, in code order, as data: timing
// name (absent: not timed), what the handler receives, reply code and, where
// the row alone tells, the bytes of the request read.
//
// To bind a code, its area adds a MessageBinding (MessageBinding.h) to the
// registrar of service/<area>/Bindings.cpp: the request size (sizeof the
// request record), the invoker and, when the reply has a
// status word, replyBadParameter for a request too short to read. The handler
// replies through ArchiveManagerHX::sendRequestReply. An unbound code is served
// as unknown; MessageBindings::check names a code bound twice or unlike its row.
// 0x0D0000A7 is served only for application types 9, 15 and 53 (the request's
// third field): its invoker tests that and otherwise calls nothing, inside the
// timed interval.
namespace {

// Rows of this kind leave out requestSize, which then keeps its default kSizeFromBinding.
// MessageBindings::check skips the size comparison for them, so the binding's sizeof is the only
// statement of how many bytes are read. Suits a handler bound through callWithRequest, which casts
// the raw request pointer to the record type.
constexpr auto kReq = HandlerArgument::Request;
// Rows of this kind state requestSize themselves, since the filler in ArgumentFillers.cpp reads
// numbered fields and there is no request record to take a sizeof from. The binding must repeat
// the same size or check reports it. Suits callWithArguments, which builds the argument record on
// the stack, so that record lives only for the duration of the handler's call.
constexpr auto kArgs = HandlerArgument::Arguments;
// The one kind for which readsRequest is false. Its rows state a requestSize of 0 and the binding
// must have 0 as well: check reports a nonzero size as a fault, even if the row were to leave its
// own size out. Suits callWithNothing, which ignores the request pointer.
constexpr auto kNone = HandlerArgument::None;
// Rows of this kind are answered by the functions in InlineAnswers.cpp, which call a look-up and
// send the reply themselves. They do read the request, so readsRequest is true for them and the
// row has to declare its size: words(2), for the fields 1 and 2 that both functions read.
constexpr auto kInline = HandlerArgument::Inline;
// Size in bytes of a request made of the given number of fields. The count to pass is the highest
// field number read, not how many fields are used: fillGetLastAfileByApp uses only fields 1 and 3,
// but its row says words(3), because field 2 lies between them. A count that is too low would let
// a request pass as long enough although its last field is not there. It is constexpr because the
// rows below are compile-time constants.
constexpr size_t words(int count) { return RequestFields::bytesFor(count); }

// A new row goes in at its place by code, and the row count asserted below goes up with it.
// Initialisers must follow the member order of MessageRow, and a member left out keeps its
// default. A kArgs or kInline row that leaves out requestSize still compiles, but check then has
// no size to hold the binding to. A reply code is not always the request code plus one and may be
// shared: 0x0D000121, 0x0D00017F and 0x0D000197 all answer with 0x0D00001A. So a reply code does
// not identify the request that it answers.
constexpr MessageRow kRows[] = {
    {.code = 0x0D000001, .timingName = "ZKA_ALLOC_AFILEID_REQ", .argument = kReq, .replyCode = 0x0D000002},
    {.code = 0x0D000005, .timingName = "ZKA_DEL_AFILE_REQ", .argument = kArgs, .replyCode = 0x0D000006, .requestSize = words(3)},
    {.code = 0x0D000009, .timingName = "ZKA_FIN_AFILE_COPY_REQ", .argument = kReq, .replyCode = 0x0D00000A},
    {.code = 0x0D00000F, .timingName = "ZKA_GET_CHUNK_MAP_REQ", .argument = kArgs, .replyCode = 0x0D000010, .requestSize = words(5)},
    {.code = 0x0D000011, .timingName = "ZKA_GET_PIPE_CONFIG_REQ", .argument = kArgs, .replyCode = 0x0D000012, .requestSize = words(6)},
    {.code = 0x0D00001B, .timingName = "ZKA_GET_ARCHGROUP_REQ", .argument = kArgs, .replyCode = 0x0D00001C, .requestSize = words(5)},
    {.code = 0x0D000023, .timingName = "ZKA_GET_DEFAULTAGROUPCOPY_REQ", .argument = kArgs, .replyCode = 0x0D000024, .requestSize = words(1)},
    {.code = 0x0D000027, .timingName = "ZKA_CHECKAFILECOPYEXISTS_REQ", .argument = kArgs, .replyCode = 0x0D000028, .requestSize = words(4)},
    {.code = 0x0D000029, .timingName = "ZKA_GET_AFILE_DATATYPE_REQ", .argument = kArgs, .replyCode = 0x0D00002A, .requestSize = words(3)},
    {.code = 0x0D00002B, .timingName = "ZKA_GET_HUBRIXTIME_REQ", .argument = kNone, .replyCode = 0x0D00002C, .requestSize = 0},
    {.code = 0x0D00002F, .timingName = "ZKA_RELEASESTREAM_REQ", .argument = kArgs, .replyCode = 0x0D000030, .requestSize = words(2)},
    {.code = 0x0D000031, .timingName = "ZKA_GET_OLDESTAFILE_REQ", .argument = kReq, .replyCode = 0x0D000032},
    {.code = 0x0D000043, .timingName = "ZKA_CONVERT_PRECTOCOPYID_REQ", .argument = kInline, .replyCode = 0x0D000044, .requestSize = words(2)},
    {.code = 0x0D000047, .timingName = "ZKA_GET_PIPECONFIGBYCLIENTS_REQ", .argument = kArgs, .replyCode = 0x0D000012, .requestSize = words(4)},
    {.code = 0x0D00004A, .timingName = "ZKA_LIST_AFILEINFO_REQ", .argument = kArgs, .replyCode = 0x0D00004B, .requestSize = words(4)},
    {.code = 0x0D00004C, .timingName = "ZKA_GET_AFILEINFO_REQ", .argument = kReq, .replyCode = 0x0D00004D},
    {.code = 0x0D00004E, .timingName = "ZKA_GET_MAXDRVSINDRVPOOL_REQ", .argument = kReq, .replyCode = 0x0D00004F},
    {.code = 0x0D000051, .timingName = "ZKA_LIST_AFILEINFOBYNAME_REQ", .argument = kArgs, .replyCode = 0x0D00004B, .requestSize = words(6)},
    {.code = 0x0D000054, .timingName = "ZKA_SET_AFILEOBJNAME_REQ", .argument = kArgs, .replyCode = 0x0D000055, .requestSize = words(5)},
    {.code = 0x0D00005A, .timingName = "ZKA_GET_LASTAFILEBYAPP_REQ", .argument = kArgs, .replyCode = 0x0D00005B, .requestSize = words(3)},
    {.code = 0x0D00005D, .timingName = "ZKA_GET_UNIQUEFILEID_REQ", .argument = kNone, .replyCode = 0x0D00005E, .requestSize = 0},
    {.code = 0x0D00005F, .timingName = "ZKA_CHECKVOLFORAFILES_REQ", .argument = kArgs, .replyCode = 0x0D000060, .requestSize = words(1)},
    {.code = 0x0D000061, .timingName = "ZKA_GET_AGROUPCOPYINFO_REQ", .argument = kReq, .replyCode = 0x0D000062},
    {.code = 0x0D000075, .timingName = "ZKA_GET_AFILEIDBYNAMEDBCOPYPREC_REQ", .argument = kArgs, .replyCode = 0x0D000076, .requestSize = words(5)},
    {.code = 0x0D000078, .timingName = "ZKA_GET_AFILEIDBYTIMECYCLE_REQ", .argument = kArgs, .replyCode = 0x0D000079, .requestSize = words(6)},
    {.code = 0x0D000080, .timingName = "ZKA_CREATE_DB2ARCHLOG_REQ", .argument = kReq, .replyCode = 0x0D000081},
    {.code = 0x0D000087, .timingName = "ZKA_SETCHUNKCCLIP_REQ", .argument = kReq, .replyCode = 0x0D000088},
    {.code = 0x0D000089, .timingName = "ZKA_GETAFILECCLIP_REQ", .argument = kReq, .replyCode = 0x0D00008A},
    {.code = 0x0D000097, .timingName = "ZKA_GET_COMPRESSIONSETTING_REQ", .argument = kReq, .replyCode = 0x0D000098},
    {.code = 0x0D000099, .timingName = "ZKA_GET_AFILECOPYSIZE_REQ", .argument = kReq, .replyCode = 0x0D00009A},
    {.code = 0x0D00009B, .timingName = "ZKA_GET_NEWCHUNKID_REQ", .argument = kNone, .replyCode = 0x0D00009C, .requestSize = 0},
    {.code = 0x0D0000A3, .timingName = "ZKA_GET_DATAMOVERTYPE_REQ", .argument = kReq, .replyCode = 0x0D0000A4},
    {.code = 0x0D0000A7, .timingName = "ZKA_GET_BACKUPSIZE_REQ", .argument = kReq, .replyCode = 0x0D0000A8},
    {.code = 0x0D0000AF, .timingName = "ZKA_GET_AFILE_ENC_KEY_REQ", .argument = kReq, .replyCode = 0x0D0000B0},
    {.code = 0x0D0000B1, .timingName = "ZKA_FORGET_BACKUP_ENC_KEY_REQ", .argument = kReq, .replyCode = 0x0D0000B2},
    {.code = 0x0D0000B3, .timingName = "ZKA_FORGET_RESTORE_ENC_KEYS_REQ", .argument = kReq, .replyCode = 0x0D0000B4},
    {.code = 0x0D0000B5, .timingName = "ZKA_AFILE_TO_CLIENT_ID_REQ", .argument = kReq, .replyCode = 0x0D0000B6},
    {.code = 0x0D0000B7, .timingName = "ZKA_REMEMBER_RESTORE_PASSPHRASE_REQ", .argument = kReq, .replyCode = 0x0D0000B8},
    {.code = 0x0D0000B9, .timingName = "ZKA_GET_MEDIAAGENT50_REQ", .argument = kReq, .replyCode = 0x0D000026},
    {.code = 0x0D0000BA, .timingName = "ZKA_SET_VOLUMEID_FOR_CHUNK_REQ", .argument = kReq, .replyCode = 0x0D0000BB},
    {.code = 0x0D0000BC, .timingName = "ZKA_GET_COPYIDBYAFILECOPYPREC50_REQ", .argument = kReq, .replyCode = 0x0D0000BD},
    {.code = 0x0D0000BE, .timingName = "ZKA_GET_AFILEIDBYTIMEDS_REQ", .argument = kReq, .replyCode = 0x0D0000BF},
    {.code = 0x0D0000C1, .timingName = "ZKA_GET_AFILENAMELISTBYJOB50_REQ", .argument = kArgs, .replyCode = 0x0D00007D, .requestSize = words(1) + 4},
    {.code = 0x0D0000C4, .timingName = "ZKA_FREE_PIPELINECOUNT_REQ", .argument = kReq, .replyCode = 0x0D0000C5},
    {.code = 0x0D0000C6, .timingName = "ZKA_CREATE_AFILE_COPY_REQ", .argument = kReq, .replyCode = 0x0D0000C7},
    {.code = 0x0D0000C8, .timingName = "ZKA_GET_MEDIAGROUPLIST_REQ", .argument = kReq, .replyCode = 0x0D0000C9},
    {.code = 0x0D0000CE, .timingName = "ZKA_LISTDB2LOGSBYTIME60_REQ", .argument = kReq, .replyCode = 0x0D000084},
    {.code = 0x0D0000CF, .timingName = "ZKA_LISTDB2LOGSBYLOGNUMBER60_REQ", .argument = kReq, .replyCode = 0x0D000084},
    {.code = 0x0D0000D0, .timingName = "ZKA_LISTFULLANDLOGSFORE2K60_REQ", .argument = kReq, .replyCode = 0x0D00006C},
    {.code = 0x0D0000D1, .timingName = "ZKA_LISTBYTIMEFORE2K60_REQ", .argument = kReq, .replyCode = 0x0D000086},
    {.code = 0x0D0000D2, .timingName = "ZKA_LISTSYSTEMSTATEAFILES60_REQ", .argument = kReq, .replyCode = 0x0D00008C},
    {.code = 0x0D0000D3, .timingName = "ZKA_LIST60_REQ", .argument = kReq, .replyCode = 0x0D00006C},
    {.code = 0x0D0000D4, .timingName = "ZKA_REPLACE_INDEX_FILE_REQ", .argument = kReq, .replyCode = 0x0D0000D5},
    {.code = 0x0D0000D6, .timingName = "ZKA_GET_LAST_AFILE_OF_CYCLE_REQ", .argument = kReq, .replyCode = 0x0D0000D7},
    {.code = 0x0D0000D8, .timingName = "ZKA_GET_JOBLISTBYAPPID60_REQ", .argument = kReq, .replyCode = 0x0D0000D9},
    {.code = 0x0D0000DC, .timingName = "ZKA_GET_AFILELISTFORSAP61_REQ", .argument = kReq, .replyCode = 0x0D0000DD},
    {.code = 0x0D0000DE, .timingName = "ZKA_GET_AFILEBYNAME61_REQ", .argument = kReq, .replyCode = 0x0D0000DF},
    {.code = 0x0D0000E0, .timingName = "ZKA_GET_LASTAFILE_FOREACHCYCLE_REQ", .argument = kReq, .replyCode = 0x0D0000E1},
    {.code = 0x0D0000E2, .timingName = "ZKA_GET_ARCHGROUP_INFO_FOR_MA_REQ", .argument = kReq, .replyCode = 0x0D0000E3},
    {.code = 0x0D0000E4, .timingName = "ZKA_SET_ARGINGRULE_THRESHOLD_REQ", .argument = kReq, .replyCode = 0x0D0000E5},
    {.code = 0x0D0000E6, .timingName = "ZKA_GET_DATAPIPECONFIGINFO_REQ", .argument = kReq, .replyCode = 0x0D0000E7},
    {.code = 0x0D0000EA, .timingName = "ZKA_GET_ARCHFILEMEDIA61_REQ", .argument = kReq, .replyCode = 0x0D0000EB},
    {.code = 0x0D0000EC, .timingName = "ZKA_CREATE_ARCHIVEFILE_REQ", .argument = kReq, .replyCode = 0x0D0000ED},
    {.code = 0x0D0000EE, .timingName = "ZKA_GET_LASTCHUNK_OF_AFILE_REQ", .argument = kReq, .replyCode = 0x0D0000EF},
    {.code = 0x0D0000F0, .timingName = "ZKA_SET_LASTCHUNK_OF_AFILE_REQ", .argument = kReq, .replyCode = 0x0D0000F1},
    {.code = 0x0D0000F2, .timingName = "ZKA_GET_MANGLED_INTERFACE_PAIR_REQ", .argument = kReq, .replyCode = 0x0D0000F3},
    {.code = 0x0D0000F4, .timingName = "ZKA_GET_PIPELINEINFO70_REQ", .argument = kReq, .replyCode = 0x0D0000F5},
    {.code = 0x0D0000F6, .timingName = "ZKA_GET_COPYPIPELINEINFO70_REQ", .argument = kReq, .replyCode = 0x0D0000F7},
    {.code = 0x0D0000F8, .timingName = "ZKA_GET_AFILE_CHUNKS_BY_NAME_REQ", .argument = kReq, .replyCode = 0x0D0000F9},
    {.code = 0x0D0000FA, .timingName = "ZKA_GET_AFILE_ENC_KEY_70_REQ", .argument = kReq, .replyCode = 0x0D0000FB},
    {.code = 0x0D0000FC, .timingName = "ZKA_GET_RESOURCE_RESERVATION_REQ", .argument = kReq, .replyCode = 0x0D0000FD},
    {.code = 0x0D000101, .timingName = "ZKA_GET_AFILE_LIST_REQ", .argument = kReq, .replyCode = 0x0D000102},
    {.code = 0x0D000106, .timingName = "ZKA_GET_AFILEINFODS70_REQ", .argument = kReq, .replyCode = 0x0D000107},
    {.code = 0x0D00010A, .timingName = "ZKA_DATA_TO_INDEX_TIMESTAMP_REQ", .argument = kReq, .replyCode = 0x0D00010B},
    {.code = 0x0D00010C, .timingName = "ZKA_WAS_ERASE_MIGRATED_DATA_DONE_REQ", .argument = kReq, .replyCode = 0x0D00010D},
    {.code = 0x0D00010E, .timingName = "ZKA_GET_CONTENT_INDEX_ENGINES_REQ", .argument = kReq, .replyCode = 0x0D00010F},
    {.code = 0x0D000110, .timingName = "ZKA_GET_AGINGRULE70_REQ", .argument = kReq, .replyCode = 0x0D000111},
    {.code = 0x0D000112, .timingName = "ZKA_GET_CHUNK_HW_ENCRYPTION_KEYS_REQ", .argument = kReq, .replyCode = 0x0D000113},
    {.code = 0x0D000114, .timingName = "ZKA_GET_MEDIAAGENT_NAME_BY_JOBID_REQ", .argument = kReq, .replyCode = 0x0D000115},
    {.code = 0x0D000116, .timingName = "ZKA_RESET_ALLOCATED_STREAM_REQ", .argument = kReq, .replyCode = 0x0D000117},
    {.code = 0x0D000118, .timingName = "ZKA_GET_DB2_BACKUP_LIST_REQ", .argument = kReq, .replyCode = 0x0D000119},
    {.code = 0x0D00011A, .timingName = "ZKA_LISTDB2LOGSBYLOGNUMBER80_REQ", .argument = kReq, .replyCode = 0x0D00011B},
    {.code = 0x0D00011C, .timingName = "ZKA_LISTDB2LOGSBYTIME80_REQ", .argument = kReq, .replyCode = 0x0D00011B},
    {.code = 0x0D00011D, .timingName = "ZKA_GET_PIPELINEINFO80_REQ", .argument = kReq, .replyCode = 0x0D00011E},
    {.code = 0x0D00011F, .timingName = "ZKA_GET_COPYPIPELINEINFO80_REQ", .argument = kReq, .replyCode = 0x0D000120},
    {.code = 0x0D000121, .timingName = "ZKA_CLOSE_CHUNK_80_REQ", .argument = kReq, .replyCode = 0x0D00001A},
    // Not timed: the request leaves no trace in the timing statistics.
    {.code = 0x0D000122, .argument = kReq, .replyCode = 0x0D000123},
    {.code = 0x0D000124, .timingName = "ZKA_GET_CLOSECHUNKINFO_80_REQ", .argument = kReq, .replyCode = 0x0D0000A2},
    {.code = 0x0D000125, .timingName = "ZKA_GET_SNAP_TIMESTAMP_REQ", .argument = kReq, .replyCode = 0x0D000126},
    {.code = 0x0D00012D, .timingName = "ZKA_GET_JOBLISTBYINSTANCEID80_REQ", .argument = kReq, .replyCode = 0x0D00012E},
    {.code = 0x0D000131, .timingName = "ZKA_GET_ARCHFILELIST_FOR_JOB_REQ", .argument = kReq, .replyCode = 0x0D000132},
    {.code = 0x0D000133, .timingName = "ZKA_SET_SILO_VOLUME_DONE_REQ", .argument = kReq, .replyCode = 0x0D000134},
    {.code = 0x0D000137, .timingName = "ZKA_GET_AFINFO_FOR_SNAPJOB_REQ", .argument = kReq, .replyCode = 0x0D000138},
    {.code = 0x0D00013B, .timingName = "ZKA_GET_LASTAFILEBYAPP_80_REQ", .argument = kArgs, .replyCode = 0x0D00005B, .requestSize = words(6)},
    {.code = 0x0D00013C, .timingName = "ZKA_SET_CONTENT_INDEXING_STATS_80_REQ", .argument = kReq, .replyCode = 0x0D00013D},
    {.code = 0x0D00013E, .timingName = "ZKA_DEL_AFILE_BY_CROSS_CHECK_REQ", .argument = kReq, .replyCode = 0x0D00013F},
    {.code = 0x0D000140, .timingName = "ZKA_GET_AFILEBYNAME80_REQ", .argument = kReq, .replyCode = 0x0D000141},
    {.code = 0x0D000142, .timingName = "ZKA_LOAD_ARCH_FILE_SIZES_REQ", .argument = kReq, .replyCode = 0x0D000143},
    {.code = 0x0D000144, .timingName = "ZKA_SET_VOLUMEID_FOR_CHUNK_80_REQ", .argument = kReq, .replyCode = 0x0D000145},
    {.code = 0x0D000146, .timingName = "ZKA_SET_TRANS_DEDUP_DATA_SIZE_REQ", .argument = kReq, .replyCode = 0x0D000147},
    {.code = 0x0D000148, .timingName = "ZKA_GET_ARCH_FILE_LIST_BY_TIME_REQ", .argument = kReq, .replyCode = 0x0D000149},
    {.code = 0x0D00014A, .timingName = "ZKA_GET_COPYPIPELINEINFO90_REQ", .argument = kReq, .replyCode = 0x0D00014B},
    {.code = 0x0D00014E, .timingName = "ZKA_GET_MANGLED_DIP_LIST_REQ", .argument = kReq, .replyCode = 0x0D00014F},
    {.code = 0x0D000150, .timingName = "ZKA_GET_MINABLE_JOB_LIST_REQ", .argument = kReq, .replyCode = 0x0D000151},
    {.code = 0x0D000152, .timingName = "ZKA_SET_COPY_CLIENT_CACHE_DB_FLAGS_REQ", .argument = kReq, .replyCode = 0x0D000153},
    {.code = 0x0D000154, .timingName = "ZKA_GET_COPY_PROPERTIES_REQ", .argument = kReq, .replyCode = 0x0D000155},
    {.code = 0x0D000158, .timingName = "ZKA_LIST_AFILEID_BY_APPID_REQ", .argument = kReq, .replyCode = 0x0D000159},
    {.code = 0x0D00015A, .timingName = "ZKA_GET_REPLICATION_DATAPATH_INFO_REQ", .argument = kReq, .replyCode = 0x0D00015B},
    {.code = 0x0D00015C, .timingName = "ZKA_GET_WBA_BACKUPTIME_BY_CLIENTID_REQ", .argument = kReq, .replyCode = 0x0D00015D},
    {.code = 0x0D00015E, .timingName = "ZKA_GET_OLDEST_AFILE_BY_APP_REQ", .argument = kReq, .replyCode = 0x0D00015F},
    {.code = 0x0D000160, .timingName = "ZKA_DELETE_ARCHIVE_FILES_REQ", .argument = kReq, .replyCode = 0x0D000161},
    {.code = 0x0D000162, .timingName = "ZKA_SET_DDB_RECOVER_STATS_REQ", .argument = kReq, .replyCode = 0x0D000163},
    {.code = 0x0D000164, .timingName = "ZKA_GET_PIPELINEINFO90_REQ", .argument = kReq, .replyCode = 0x0D000165},
    {.code = 0x0D000166, .timingName = "ZKA_LIST_DDB_FOR_ARCHIVE_REQ", .argument = kReq, .replyCode = 0x0D000167},
    {.code = 0x0D000168, .timingName = "ZKA_INVALIDATE_ARCH_FILES_BY_JOB_REQ", .argument = kReq, .replyCode = 0x0D000169},
    {.code = 0x0D00016A, .timingName = "ZKA_LIST_SILO_CHUNK_REQ", .argument = kReq, .replyCode = 0x0D00016B},
    {.code = 0x0D00016C, .timingName = "ZKA_GET_INDEX_MEDIA_AGENT_FOR_JOB_REQ", .argument = kReq, .replyCode = 0x0D00016D},
    {.code = 0x0D00016E, .timingName = "ZKA_GET_RESTORE_MEDIAAGENT_REQ", .argument = kReq, .replyCode = 0x0D00016F},
    {.code = 0x0D000173, .timingName = "ZKA_GET_CHUNK_LIST_BY_JOB_REQ", .argument = kReq, .replyCode = 0x0D000174},
    {.code = 0x0D000175, .timingName = "ZKA_GET_ARCHFILELIST_FOR_JOB_LIST_RESP", .argument = kReq, .replyCode = 0x0D000176},
    {.code = 0x0D000177, .timingName = "ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", .argument = kReq, .replyCode = 0x0D000178},
    {.code = 0x0D000179, .timingName = "ZKA_SET_DDB_RECOVER_SUBSTORESTATS_REQ", .argument = kReq, .replyCode = 0x0D00017A},
    {.code = 0x0D00017B, .timingName = "ZKA_GET_AFILELIST_BYNAMEPATTERN_100_REQ", .argument = kReq, .replyCode = 0x0D00017C},
    {.code = 0x0D00017D, .timingName = "ZKA_GET_ALL_RESTORE_MEDIAAGENTS_REQ", .argument = kReq, .replyCode = 0x0D00017E},
    {.code = 0x0D00017F, .timingName = "ZKA_CLOSE_CHUNK_100_REQ", .argument = kReq, .replyCode = 0x0D00001A},
    {.code = 0x0D000180, .timingName = "ZKA_CONVERT_COPYIDTOPREC_REQ", .argument = kInline, .replyCode = 0x0D000181, .requestSize = words(2)},
    {.code = 0x0D000182, .timingName = "ZKA_GET_OLDEST_AFILE_APPID_LIST_REQ", .argument = kReq, .replyCode = 0x0D000183},
    {.code = 0x0D000184, .timingName = "ZKA_GET_CLOSECHUNKINFO_100_REQ", .argument = kReq, .replyCode = 0x0D0000A2},
    {.code = 0x0D000185, .timingName = "ZKA_GET_UNMATERIALIZED_SNAP_JOBS_IN_CYCLE_100_REQ", .argument = kReq, .replyCode = 0x0D000186},
    {.code = 0x0D000187, .timingName = "ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", .argument = kReq, .replyCode = 0x0D000188},
    {.code = 0x0D000189, .timingName = "ZKA_GET_CONTENT_INDEXING_AGEDFILES_REQ", .argument = kReq, .replyCode = 0x0D00018A},
    {.code = 0x0D000194, .timingName = "ZKA_GET_STREAMARRAY_FROM_ARCHFILE_REQ", .argument = kReq, .replyCode = 0x0D000195},
    {.code = 0x0D000196, .timingName = "ZKA_CREATE_ARCHIVEFILE_REQ100", .argument = kReq, .replyCode = 0x0D0000ED},
    {.code = 0x0D000197, .timingName = "ZKA_CLOSE_CHUNK_110_REQ", .argument = kReq, .replyCode = 0x0D00001A},
    {.code = 0x0D000198, .timingName = "ZKA_GET_CLOSECHUNKINFO_110_REQ", .argument = kReq, .replyCode = 0x0D0000A2},
    {.code = 0x0D000199, .timingName = "ZKA_GET_BACKUP_FOR_INSTANCEANDCOPY_REQ", .argument = kReq, .replyCode = 0x0D00019A},
    {.code = 0x0D00019B, .timingName = "ZKA_GET_RESTORE_MEDIAAGENT_110_REQ", .argument = kReq, .replyCode = 0x0D00016F},
    {.code = 0x0D00019C, .timingName = "ZKA_SET_CONTENT_INDEXING_STATS_110_REQ", .argument = kReq, .replyCode = 0x0D00019D},
    {.code = 0x0D00019E, .timingName = "ZKA_GET_SECONDARY_CONTENTINDXING_REQ", .argument = kReq, .replyCode = 0x0D00019F},
    {.code = 0x0D0001A0, .timingName = "ZKA_UPDT_SECONDARY_CONTENTINDXING_REQ", .argument = kReq, .replyCode = 0x0D0001A1},
    {.code = 0x0D0001A2, .timingName = "ZKA_GET_AFILELIST_FOR_INSTANCE_REQ", .argument = kReq, .replyCode = 0x0D0001A3},
    {.code = 0x0D0001A4, .timingName = "ZKA_EXCHANGE_KEY_INFO_REQ", .argument = kReq, .replyCode = 0x0D0001A5},
    {.code = 0x0D0001A6, .timingName = "ZKA_GET_AFILE_LIST_110_REQ", .argument = kReq, .replyCode = 0x0D000102},
    {.code = 0x0D0001A7, .timingName = "ZKA_GET_AFILELIST_FOR_JOB_BY_AFNAME_REQ", .argument = kReq, .replyCode = 0x0D0001A8},
    {.code = 0x0D0001AB, .timingName = "ZKA_GET_MYSQL_LOGARCHFILE_LIST_BY_TIME_REQ", .argument = kReq, .replyCode = 0x0D0001AC},
    {.code = 0x0D0001AD, .timingName = "ZKA_GET_NEWCHUNKID110_REQ", .argument = kReq, .replyCode = 0x0D0001AE},
    {.code = 0x0D0001AF, .timingName = "ZKA_GET_CHUNKCOMMITSTATUS110_REQ", .argument = kReq, .replyCode = 0x0D0001B0},
    {.code = 0x0D0001B1, .timingName = "ZKA_SET_CONTENT_INDEXING_STATS_111_REQ", .argument = kReq, .replyCode = 0x0D0001B2},
    {.code = 0x0D0001B3, .timingName = "ZKA_SPACERECLAMATIONAFPOPULATE_REQ", .argument = kReq, .replyCode = 0x0D0001B4},
    {.code = 0x0D0001B5, .timingName = "ZKA_GET_ANALYTICS_DATA_REQ", .argument = kReq, .replyCode = 0x0D0001B6},
    {.code = 0x0D0001B7, .timingName = "ZKA_SET_ANALYTICS_DATA_REQ", .argument = kReq, .replyCode = 0x0D0001B8},
    {.code = 0x0D0001B9, .timingName = "ZKA_ANALYTICS_DATA_STATUS_REQ", .argument = kReq, .replyCode = 0x0D0001BA},
    {.code = 0x0D0001BB, .timingName = "ZKA_GET_COPY_APP_REGION_MAP_REQ", .argument = kReq, .replyCode = 0x0D0001BC},
    {.code = 0x0D0001BD, .timingName = "ZKA_CREATE_ARCHIVEFILE_REQ110", .argument = kReq, .replyCode = 0x0D0001BE},
    {.code = 0x0D0001BF, .timingName = "ZKA_GET_CLOUD_LAPTOP_BACKUPINFO_REQ", .argument = kReq, .replyCode = 0x0D0001C0},
    {.code = 0x0D0001C1, .timingName = "ZKA_GET_AFILELISTFORSAP110_REQ", .argument = kReq, .replyCode = 0x0D0000DD},
    {.code = 0x0D0001C2, .timingName = "ZKA_GET_ZKPWD_V5_ENC_KEY_REQ", .argument = kReq, .replyCode = 0x0D0001C3},
    {.code = 0x0D0001C4, .timingName = "ZKA_FORGET_ENC_KEYS_REQ", .argument = kReq, .replyCode = 0x0D0001C5},
    {.code = 0x0D0001C6, .timingName = "ZKA_GET_MEDIAAGENT110_REQ", .argument = kReq, .replyCode = 0x0D000026},
    {.code = 0x0D0001C9, .timingName = "ZKA_CHECK_JOB_ISVALID_FOR_SNAPTOTAPE_REQ", .argument = kReq, .replyCode = 0x0D0001CA},
    {.code = 0x0D0001CB, .timingName = "ZKA_ARE_ALL_SNAPS_IN_PREVIOUS_SP_MATERIALIZED_REQ", .argument = kReq, .replyCode = 0x0D0001F4},
    {.code = 0x0D0001F5, .timingName = "ZKA_GET_SUBCLIENT_MOUNTPATH_LIST_REQ", .argument = kReq, .replyCode = 0x0D0001F6},
    {.code = 0x0D0001F7, .timingName = "ZKA_GET_PIPELINEINFO110_REQ", .argument = kReq, .replyCode = 0x0D0001F8},
    {.code = 0x0D0001F9, .timingName = "ZKA_GET_CLOUD_LAPTOP_BACKUPINFO110_REQ", .argument = kReq, .replyCode = 0x0D0001FA},
    {.code = 0x0D0001FB, .timingName = "ZKA_GET_CLOUD_SNAPS_REQ", .argument = kReq, .replyCode = 0x0D0001FC},
    {.code = 0x0D0001FD, .timingName = "ZKA_GET_AFILELISTFORSAP110V2_REQ", .argument = kReq, .replyCode = 0x0D0001FE},
    {.code = 0x0D000201, .timingName = "ZKA_GET_AFILE_ENC_KEY_110_REQ", .argument = kReq, .replyCode = 0x0D000202},
    {.code = 0x0D000203, .timingName = "ZKA_SET_ARCHGROUP_BY_SUBCLIENT_PROPERTY_REQ", .argument = kReq, .replyCode = 0x0D000204},
    {.code = 0x0D000205, .timingName = "ZKA_DELETE_ARCHIVE_FILES_FOR_ORACLE_REQ", .argument = kReq, .replyCode = 0x0D000206},
    {.code = 0x20000368, .timingName = "ZKA_GET_CHUNK70_REQ", .argument = kReq, .replyCode = 0x20000369},
    {.code = 0x2000036A, .timingName = "ZKA_GET_NEXTCHUNK70_REQ", .argument = kReq, .replyCode = 0x20000369},
    {.code = 0x20000445, .timingName = "ZKA_GET_CHUNK100_REQ", .argument = kReq, .replyCode = 0x20000453},
    {.code = 0x20000454, .timingName = "ZKA_GET_NEXTCHUNK100_REQ", .argument = kReq, .replyCode = 0x20000453},
};

// Tells whether the codes rise strictly from row to row, which is what the binary search in
// MessageTable::find needs. Comparing neighbours is enough: if each code is greater than the one
// before it, the whole array is sorted and no code occurs twice. It is constexpr so that the
// assertion below can evaluate it during compilation, and it costs nothing at run time.
constexpr bool inCodeOrder() {
    // Starts at 1 because each row is compared with the one before it; row 0 has none. The test
    // inside uses >= rather than >, so two rows with the same code fail just as a descending pair
    // does. With the first two rows, 0x0D000001 >= 0x0D000005 is false and the loop goes on;
    // swapped, the comparison would hold and the result would be false.
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].code >= kRows[i].code) return false;
    // Reached only when no neighbouring pair was out of order. An array of a single row would also
    // end here, since the loop body would never run.
    return true;
}

// Pins the number of rows, so that one lost or added by accident, for instance while merging two
// changes, stops the build. The order check alone would not notice a missing row, because the
// remaining codes still rise. Whoever adds or removes a row on purpose changes this number in the
// same edit.
static_assert(std::size(kRows) == 173);
// Makes the sorted order a condition for compiling. Without it a row in the wrong place would
// build, and the search could step past it, so that a code present in the table would be reported
// as having no row.
static_assert(inCodeOrder());

// The one table of the program, filled from the rows checked above. It has static storage duration
// and is const, so references to it and pointers to its rows can be kept while the program runs
// normally. The assertions cover kRows only: a MessageTable built from other rows would have to be
// in ascending code order by its own means, because find does not test that.
const MessageTable kTable{kRows};

}  // namespace

// Returns the row of a code, or null when the table has none, so callers must test the result
// before using it. MessageBindings::check relies on the null to report a binding whose code has no
// row. The pointer refers to a row held through this table and is not the caller's to free.
const MessageRow* MessageTable::find(uint64_t code) const {
    // Finds the first row whose code is not less than the one sought, halving the range at each
    // step: about eight comparisons for 173 rows. The comparator takes a row on the left and a
    // bare code on the right, so no dummy row has to be built for the search. It must agree with
    // the ascending order of the rows, or the result would be meaningless.
    auto it = std::lower_bound(rows.begin(), rows.end(), code,
                               [](const MessageRow& row, uint64_t c) { return row.code < c; });
    // The search gives a position even when the code is absent, so the code found there has to be
    // compared. For 0x0D000003 it stops at the row of 0x0D000005, the codes differ and the answer
    // is null. For a code above the last row, such as 0x20000455, it gives the end, which must not
    // be dereferenced; that is why the end test comes first.
    return it != rows.end() && it->code == code ? &*it : nullptr;
}

// The way to the table from other source files, since kTable is in an unnamed namespace and cannot
// be named outside this one. It hands out a const reference to the same object on each call, so
// nothing is copied and callers cannot change a row through it.
const MessageTable& messageTable() { return kTable; }
