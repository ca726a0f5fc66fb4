#!/usr/bin/env python3
"""Checks that each value the code shares is defined in its one home: a second
definition of a shared value (the local deployment id, the shared statuses,
the debug levels, the shared event ids, the size of a platform error text, the
catalogue's column values and flags, the inputs and answers of procedures that
their bodies and callers both read, the chunk handlers' shared values) under
any name is named with the line that holds it, and so is a bare `return 2;`, a
debug level written as a number or an id cut to 32 bits (a `static_cast` or C
cast to `int`, `int32_t` or `uint32_t`, or `low32`, of a field, array element or
variable named for an id; or such an id narrowed without a cast: a 32-bit
variable declared with it, or given it when the file declares the variable
32-bit). Class members that give the shared value a class's own name take it
from the home, so they never spell the number.

Usage: check_values.py [ROOT]   (exit status 1 when a second definition is found)
"""
import os
import re
import sys

FOLDERS = ["platform", "catalog", "frame", "service", "keys", "retention", "chunkhandlers", "cloud", "programs",
           "bench"]
DEFINED = r"constexpr [\w: ]+ "
LEVELS = r"(0|1|2|3|4|5|6|10)"
EVENT_IDS = ("0x0?D00000B|0x0?D00000E|0x0?D00003F|0x0?D0000B1|0x23000F28|0x23000F2B|0x3E000003|0x3E000007|"
             "0x3E000079|0x3E0000AC|0x3E00045D|0x3E0005DA|0x50000012|0x50000107")
# (what the value is, its home, a definition of it under any name)
SHARED = [
    ("the local deployment id", "platform/base/LocalDeployment.h",
     re.compile(DEFINED + r"k\w*(Deployment|Quadrel)\w* = 2\b")),
    ("status 2", "frame/records/Status.h",
     re.compile(DEFINED + r"(k\w*(Failed|Error|Failure|Catalogue)|kStatus\w*) = 2\b")),
    ("the aged archive file copy flag", "catalog/values/ArchFileCopyFlags.h",
     re.compile(r"constexpr [\w: ]+ k\w*AgedCopy\w* = (0x100|256)\b")),
    ("the written archive file copy flag", "catalog/values/ArchFileCopyFlags.h",
     re.compile(r"constexpr [\w: ]+ k\w*CopyWritten\w* = (0x10|16)\b")),
    ("an archive file type", "catalog/values/ArchFileTypes.h",
     re.compile(r"constexpr [\w: ]+ k\w*(DataType = 1|IndexType = (2|34))\b")),
    ("the selective copy type", "catalog/values/CopyTypes.h",
     re.compile(r"constexpr [\w: ]+ k\w*Selective\w* = 2\b")),
    ("the transitive copy type", "catalog/values/CopyTypes.h",
     re.compile(r"constexpr [\w: ]+ k\w*(Transitive|Hidden)Copy\w* = 5\b")),
    ("the full backup level", "catalog/values/BackupTypes.h",
     re.compile(r"constexpr [\w: ]+ k\w*FullBackup\w* = 1\b")),
    ("the reference backup time", "catalog/values/BackupTypes.h",
     re.compile(r"constexpr [\w: ]+ k\w*BackupTime\w* = 1\b")),
    ("a copy flag", "catalog/values/CopyFlags.h",
     re.compile(r"constexpr [\w: ]+ k\w*(StreamCount = 0x0*4|ModeMask = 0x0*F00000|ClientSideDedup\w* = 0x80000|NoEncryption\w* = (0x8000000|0x2002)|Dependent\w* = 0x10000000)\b")),
    ("the dedup copy flag", "catalog/values/CopyFlags.h",
     re.compile(r"constexpr [\w: ]+ k\w*(SingleInstanc|Dedup)\w* = (0x40000|262144)\b")),
    ("a storage policy flag", "catalog/values/PolicyFlags.h",
     re.compile(r"constexpr [\w: ]+ k\w*(GlobalDedup\w* = 0x100|DynamicStream\w* = 0x20000)\b")),
    ("a selection rule value", "catalog/values/SelectionRules.h",
     re.compile(r"constexpr [\w: ]+ k(\w*LastFull\w* = 0x1000|\w*PeriodEnd\w* = 0x2000|Weekly = 2|Daily = 3|Monthly = 4|\w*CustomMonths = 3|\w*DefaultCalendar = 1)\b")),
    ("a key kind", "catalog/values/KeyKinds.h",
     re.compile(r"constexpr [\w: ]+ k\w*(BuiltInProvider|UserPass[pP]hrase|EncRSAClient)\w* = (0x)?0*1\b")),
    ("the latest time", "catalog/values/Times.h",
     re.compile(r"constexpr [\w: ]+ k\w*(Latest|NoEnd|NoUpper)\w* = 0x7FFFFFFF\b")),
    ("the no-snapshot-copy answer", "catalog/values/SnapCopyAnswers.h",
     re.compile(r"constexpr [\w: ]+ k\w*SnapCopy\w* = 80\b")),
    ("the reader limit error", "catalog/values/StreamReaderStates.h",
     re.compile(r"constexpr [\w: ]+ k\w*ReaderLimit\w* = 20054\b")),
    ("the isolation of reads outside a transaction", "catalog/access/CatalogReads.h",
     re.compile(r"constexpr [\w: ]+ k\w*Isolation\w* = 4\b")),
    ("a volume's power state", "platform/mm/ZKMMDBVolInfo.h",
     re.compile(r"constexpr [\w: ]+ k\w*(PoweredOff\w* = 346|Offline\w* = 357)\b")),
    ("the disaster-recovery application type", "platform/clients/AppTypes.h",
     re.compile(r"constexpr [\w: ]+ k\w*AppType\w* = 1000\b")),
    ("the steps before a period walk is taken as stuck", "retention/picker/PickerPeriods.h",
     re.compile(r"constexpr [\w: ]+ k\w*Stuck\w* = 10\b")),
    ("a chunk handler value", "chunkhandlers/base/ChunkHandlerValues.h",
     re.compile(r"constexpr [\w: ]+ k(\w*HandOut\w*(Error|Failure) = (102|106)|Inserted = 0|\w*HoldingResources\w* = 1)\b")),
    ("a shared status", "frame/records/Status.h",
     re.compile(DEFINED + r"(kStatus\w*|k\w*HostName\w*|k\w*Transfer\w*) = (7|33|35)\b|"
                + DEFINED + r"k\w* = 0x1000000A\b")),
    ("the key providers' revoke status", "keys/providers/KeyProvider.h", re.compile(DEFINED + r"k\w*Revoke\w* = 180\b")),
    ("a master-key status", "service/masterkeys/RsaPairTexts.h",
     re.compile(DEFINED + r"k\w*(NoKeyProvider\w* = 184|BuiltInAtCompany\w* = 186)\b")),
    ("a picker's pass or look-up status", "retention/picker/PickerProperty.h",
     re.compile(DEFINED + r"(k\w*(Pass|Pick)Failed = -1|k\w*NoRow = -2)\b")),
    ("a debug level", "platform/log/DebugLevels.h",
     re.compile(DEFINED + r"(k\w*(Detail|Debug|Log|Dump|Trace|Report|Info|Every|Param|Setting|Sync|Skip|Progress|"
                r"Repopulate)Level|kDebug\w+) = " + LEVELS + r";")),
    ("a shared event id", "frame/records/EventIds.h",
     re.compile(DEFINED + r"k\w* = (" + EVENT_IDS + r")\b|" + DEFINED + r"k\w*EventFlags = 256\b|"
                + DEFINED + r"k\w*MessageType = 300\b", re.IGNORECASE)),
    ("the size of a platform error text", "platform/base/ErrorTextSize.h",
     re.compile(DEFINED + r"k\w*TextSize = 2048\b")),
    ("the platform's plain failure", "platform/base/COxError.h",
     re.compile(DEFINED + r"k\w* = (COxError::)?kErrorBit \| 774\b")),
    ("a master-key pair operation or answer", "catalog/values/MasterKeyPairAnswers.h",
     re.compile(DEFINED + r"k(\w*(CreatePair|SetProvider) = 1|(?!Status)\w* = (167|172|179|196|218)|"
                r"\w*GlobalPolicyDependent\w* = 197)\b")),
    # the handlers' own status 9 (frame/records/Status.h) is another home's
    ("the bad copy answer", "catalog/values/CopyAnswers.h", re.compile(DEFINED + r"k(?!Status)\w*BadCopy\w* = 9\b")),
    ("the archive file copies' key adjustment", "catalog/values/EncKeysToAdjust.h",
     re.compile(DEFINED + r"k\w*ArchiveFileCopies\w* = 2\b")),
    ("the with-data-only option", "catalog/values/ArchFileListOptions.h",
     re.compile(DEFINED + r"k\w*WithDataOnly\w* = (0x0*1|1)\b")),
    ("a look-up by name's answer", "catalog/values/ArchFileByNameAnswers.h",
     re.compile(DEFINED + r"k\w*(NotFound\w* = 49|Duplicate\w* = 149)\b")),
    ("a copy selection answer", "catalog/values/CopySelectionAnswers.h",
     re.compile(DEFINED + r"k(\w* = 203|JobsToCopy = 0|NoJobsToCopy = 31)\b")),
    ("an extended aging rule's answer or endless days", "catalog/values/AgingRuleAnswers.h",
     re.compile(DEFINED + r"k\w*(Worm\w* = (93|94)|WithoutEnd = -1)\b")),
    ("an extra chunk deletion's answer", "catalog/values/ExtraChunkAnswers.h",
     re.compile(DEFINED + r"k\w*(ChunkBoundary\w* = -1|ChunkNumber\w* = -2| = -1000)\b")),
    ("the stream count refusal", "catalog/values/StreamCreateAnswers.h",
     re.compile(DEFINED + r"k\w*Streams\w* = 109\b")),
    ("the mining subclient bit", "catalog/values/SubclientStatus.h",
     re.compile(DEFINED + r"k\w*Mining\w* = 0x0*80000\b")),
    ("the shared key store's existing entry", "catalog/values/SharedKeyStoreAnswers.h",
     re.compile(DEFINED + r"k\w*EntryExist\w* = 1\b")),
    ("the file-system agent type refusal", "catalog/values/FSAppTypeAnswers.h",
     re.compile(DEFINED + r"k\w*NotSupported\w* = 4\b")),
    ("the no-reserved-data answer", "catalog/values/DeploymentKeyAnswers.h",
     re.compile(DEFINED + r"k\w*NoReservedData\w* = 30\b")),
    ("a dedup store verification phase", "catalog/values/VerifyStorePhases.h",
     re.compile(DEFINED + r"k\w*(FirstPhase = 1|LastPhase = 4)\b")),
    ("the WORM refusal of a backup deletion", "catalog/values/BackupDeletionAnswers.h",
     re.compile(DEFINED + r"k\w*OnWorm\w* = 92\b")),
    ("the default copy precedence", "catalog/values/CopyPrecedences.h",
     re.compile(DEFINED + r"k(DefaultCopy|\w*DefaultCopyPrecedence\w*) = -1\b")),
    ("the refusal of a copy on the default copy", "catalog/values/ArchFileCopyCreateAnswers.h",
     re.compile(DEFINED + r"k\w*(Refused\w*DefaultCopy|DefaultCopyRefused)\w* = -1\b")),
    ("the backup content-indexing operation", "catalog/values/ContentIndexOperations.h",
     re.compile(DEFINED + r"k\w*ContentIndexing\w* = 1\b")),
    ("a subclient policy kind", "catalog/values/SubclientPolicyKinds.h",
     re.compile(DEFINED + r"k\w*(LogPolicyKind = 4|DataPolicyKind = 0)\b")),
    ("a copy properties refusal", "catalog/values/CopyPropertiesAnswers.h",
     re.compile(DEFINED + r"k\w*(NoActiveCopy\w* = 1|CopyGone\w* = 2)\b")),
    ("the by-name look-ups' no-row reply", "service/archfiles/ArchFileByNameQuery.h",
     re.compile(DEFINED + r"k\w*NoRow\w* = 50\b")),
    ("an aged-data choice bit", "frame/records/AgedDataFlags.h",
     re.compile(DEFINED + r"k\w*(IncludeAged\w* = 0x0*10|Aged\w*(Choice|Given)\w* = 0x0*8)\b")),
]
# A field or variable named for an id: a name ending in Id, ID or the name id,
# after the members it is reached through, indexed or not (args->jobId,
# m_args.archGroupId, req.jobs[i + 1].jobId), an element of an array so named
# (req->archFileIds[i]), or a getter so named (task.getCopyId()). A flag, count
# or size carried in an id's field is read into a variable named for what it is.
ID_NAME = r"(?:\w+(?:\[[^\[\]]*\])*(?:\.|->))*\w*(?:Id|ID|\bid)(?:s?\[[^\[\]]*\])?"
# The 32-bit types an id is cut to: int, int32_t and uint32_t, the last also
# inside a wider cast (static_cast<long long>(static_cast<uint32_t>(jobId))).
INT32 = r"(?:int|(?:std::)?u?int32_t)"
ID_CUT = re.compile(r"\bstatic_cast<" + INT32 + r">\(\s*(?:static_cast<" + INT32 + r">\(\s*)?" + ID_NAME
                    + r"(?:\(\))?\s*\)"
                    r"|\(" + INT32 + r"\)\s*" + ID_NAME + r"(?:\(\)|\b(?!\s*(?:[(.\[]|->)))"
                    r"|\blow32\(\s*" + ID_NAME + r"\s*\)")
# An id narrowed without a cast, as the compiler's 64-to-32 conversion warnings
# see it: a 32-bit variable declared with it (int copy = req->copyId;), or given
# it where the same file declares that variable 32-bit (job = args.jobId;). A
# printf-style text's %d of a 64-bit id is a format error of the build already.
DECLARED_32 = re.compile(r"(?<![\w:<>.])(?:(?:const|static)\s+)*" + INT32 + r"(?:\s*&\s*|\s+)(\w+)\s*[=;{(,)]")
ID_NARROWED = re.compile(r"(?<![\w:<>.])(?:(?:const|static)\s+)*" + INT32 + r"\s+\w+\s*(?:=\s*|\{\s*|\(\s*)" + ID_NAME
                         + r"(?:\(\))?\s*[;})]")
ASSIGNED_ID = re.compile(r"(?:^|[;{)]\s*|\belse\s+)(\w+)\s*=\s*" + ID_NAME + r"(?:\(\))?\s*;")
ID_CUT_WORDS = ("an id cut to 32 bits", "amhx::column32 or columns32 (catalog/access/CatalogReads.h): "
                                        "an id too wide for its column names no row")
# (what is refused, what to write instead, the spelling, {path: why it may stay})
SPELLED = [
    ("a bare return 2", "kStatusFailed (frame/records/Status.h) or a constant named for what 2 means",
     re.compile(r"\breturn 2;"),
     {"catalog/access/OwnTransaction.h": "the catalogue lies below frame/records/Status.h; a transaction of its "
                                         "own that cannot start gives the handlers' failure status",
      "catalog/access/WholeRows.cpp": "the catalogue lies below frame/records/Status.h; a whole row that cannot "
                                      "be read gives the handlers' failure status"}),
    ("a debug level written as a number", "a level of platform/log/DebugLevels.h",
     re.compile(r"\b(DebugLvl|DebugJobLvl)\((?:[^,()]|\([^()]*\))+, *" + LEVELS + r"\s*[,)]"), {}),
    (*ID_CUT_WORDS, ID_CUT, {}),
]


def lines(root):
    """(path, line number, line) of every line of the checked folders."""
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp", ".inc")):
                    path = os.path.join(directory, name)
                    with open(path, errors="replace") as source:
                        for number, line in enumerate(source, 1):
                            yield os.path.relpath(path, root), number, line.strip()


def known_id_cuts():
    """{path: how many id cuts the file may still hold} of tools/known_id_cuts.txt."""
    known = {}
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "known_id_cuts.txt")) as listing:
        for entry in listing:
            fields = entry.split("#", 1)[0].split()
            if len(fields) == 2:
                known[fields[0]] = int(fields[1])
    return known


def narrowed(line, declared):
    """Whether the line narrows an id to 32 bits without a cast; declared: the
    names the file declared 32-bit so far, to which the line's are added."""
    declared.update(DECLARED_32.findall(line))
    if ID_NARROWED.search(line):
        return True
    assigned = ASSIGNED_ID.search(line)
    return bool(assigned) and assigned.group(1) in declared


def second_definitions(root):
    problems = []
    id_cuts = {}
    declared = {}
    for path, number, line in lines(root):
        if narrowed(line, declared.setdefault(path, set())) and not ID_CUT.search(line):
            what, instead = ID_CUT_WORDS
            id_cuts.setdefault(path, []).append(f"{path}:{number}: {what} ({line}); write {instead}")
        for what, home, definition in SHARED:
            if definition.search(line) and path != home:
                problems.append(f"{path}:{number}: {what} is defined again ({line}); its home is {home}")
        for what, instead, spelling, allowed in SPELLED:
            if spelling.search(line) and path not in allowed:
                problem = f"{path}:{number}: {what} ({line}); write {instead}"
                if spelling is ID_CUT:
                    id_cuts.setdefault(path, []).append(problem)
                else:
                    problems.append(problem)
    # The cuts that stood when the rule came are listed by count, so that only
    # a new one is refused; a file with more than its count has all of its named.
    known = known_id_cuts()
    for path, cuts in id_cuts.items():
        if len(cuts) > known.get(path, 0):
            problems.extend(cuts)
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = second_definitions(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
