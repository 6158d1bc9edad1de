// The local store's schema: its version, the steps that bring an older file forward, and the
// checks that refuse a file that is not one of ours, before anything is written to it.
#pragma once

#include <string>

struct sqlite3;

namespace records {

// "KSTR": marks a records database among SQLite files.
inline constexpr int kApplicationId = 0x4b535452;
// The newest schema this program knows.
int SchemaVersion();

// Empty when the open file may be used (ours at a version we know, or a new empty database);
// otherwise why not. Reads only.
std::string CheckDatabase(sqlite3* db);
// Brings the schema forward to the version given (SchemaVersion() in use; older ones to make
// the files of older programs in tests), in one transaction. Empty, else the error.
std::string MigrateSchema(sqlite3* db, int version);

}  // namespace records
