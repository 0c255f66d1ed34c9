/*
 * Returns sqlite3_changes: the rows changed by the connection's most recent INSERT, UPDATE or
 * DELETE.
 */
#include <sqlcipher/sqlite3.h>

int changes(sqlite3* database) { return sqlite3_changes(database); }
