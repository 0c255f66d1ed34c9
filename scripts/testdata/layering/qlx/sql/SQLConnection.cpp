/*
 * Opens a SQLite database through sqlite3_open_v2 and returns its result code unchanged.
 */
#include <sqlcipher/sqlite3.h>

int openConnection(const char* path, sqlite3** database) { return sqlite3_open_v2(path, database, 6, nullptr); }
