#pragma once
// The reader list that the removing procedures of the chunk handlers get
// ("<StreamReaderList><StreamReader id = "4" /></StreamReaderList>"), read
// back as reader ids.
#include <vector>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// The ids the document of the input lists, in order (none for the two tags
// alone): DB_OK, or DB_BAD_CALL with the call's error set when the input is
// no such list.
inline int listedStreamReaders(zk::db::ProcCall& call, size_t input, std::vector<long long>& readerIds) {
    const auto listed = readXmlNumberRows(call.textInput(input), "StreamReaderList", "StreamReader", {"id"});
    if (!listed) {
        call.setError("the stream reader list is not a <StreamReaderList> of reader ids");
        return zk::db::DB_BAD_CALL;
    }
    for (const std::vector<long long>& reader : *listed) readerIds.push_back(reader[0]);
    return zk::db::DB_OK;
}

}  // namespace archmgr::catalog
