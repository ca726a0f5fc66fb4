#pragma once
// The copy a listing reads an archive file from, as a condition on AGC.copy
// for archive file AF: the valid copy whose number is the copy precedence, or
// the lowest-numbered valid copy when that is 0 or less; aged copies (flag
// 0x100) count only with include-aged above 0. Its parameters, in order:
// include-aged, copy precedence, copy precedence.
namespace archmgr::catalog {

inline constexpr const char* kReadCopyCondition =
    "AGC.copy = (SELECT MIN(G.copy) FROM archFileCopy C JOIN archGroupCopy G ON G.id = C.archCopyId"
    " WHERE C.archFileId = AF.id AND C.quadrelId = AF.quadrelId AND C.isValid = 1"
    " AND (? > 0 OR (C.flags & 256) = 0) AND (? <= 0 OR G.copy = ?))";

}  // namespace archmgr::catalog
