#include "pelindor/aerodata/Zone.h"
#include <sqlite3.h>
#include <sqlcipher/sqlite3.h>
#include "qlx/sql/SQLWrapper.h"

// sqlite3_open(path, &database) in a comment is no call.
bool openZones(const char* path, sqlite3** database)
{
    return sqlite3_open (path, database) == 0;  // the edge's wrapper would set the busy timeout
}
