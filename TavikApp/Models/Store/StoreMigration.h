#pragma once

#include "StoreSchema.h"

#include <QSqlDatabase>

// The tables of a schema and the upgrade of an older store file to them.
namespace StoreMigration {

// CREATE TABLE of a class. The table carries the structure only (types, NOT
// NULL, UNIQUE, references): declared defaults stay in the class's
// description, so a default that changes with a release (a version text, a
// template) never makes a file look out of date.
QString createSql(const StoreSchema& schema, const RecordClass& cls, const QString& tableName);

// Creates missing tables and rebuilds changed ones keeping their rows, under
// the write lock (BEGIN IMMEDIATE), deciding what is out of date only once
// the lock is held, so two processes opening one file do the work once.
// Needs foreign keys off on the connection. On failure nothing is changed.
bool bringUpToDate(QSqlDatabase& db, const StoreSchema& schema, QString* error);

} // namespace StoreMigration
