#pragma once

// A database as another program finds it through SQLite alone (SQLCipher with the key), never
// through the tool's engine, which plays a hot journal back before it reads: opened read-only,
// so that a journal still hot is refused rather than played back.

#include <QString>

namespace vqmtest {

// Every table with its rows counted, then the quick check: "Meant:20 quick_check:ok"; "! " with
// SQLite's code and message when it cannot read the file.
QString readBySqliteAlone(const QString& path, const QString& password);

// The same opened read-write, as another program opens it to work: a hot journal is played back.
// Each table but the engine's own as "name:rows", in the order they were made; "! <what>" where
// quick_check finds fault or the file does not open, "! missing" where there is no file.
QString seenBySqlite(const QString& path, const QString& password);

// The same for an archive's entry, extracted by the tool's reader into a folder of its own.
QString archivedBySqliteAlone(const QString& archive, const QString& entry,
                              const QString& password);

}  // namespace vqmtest
