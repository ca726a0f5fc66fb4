#pragma once
// A text compared with or stored in a text column of fixed width ("name = ?"
// in a where or set text of a table) must fit that column: a longer one would
// be stored whole and read back cut, or look for a row that cannot exist and
// then be added cut. Comparisons inside a sub-select belong to another table
// and are left alone.
#include <string>

#include "platform/db/DBFormat.h"
#include "platform/db/ZKDBFamilyDesc.h"

namespace zk::db {

// DB_OK, or DB_TEXT_TOO_LONG with error naming the column and the text's length (never the text).
int checkTextWidths(const ZKDBFamilyDesc& table, const StatementText& text, std::string& error);

}  // namespace zk::db
