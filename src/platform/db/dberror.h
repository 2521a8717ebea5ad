#pragma once

#include "text/error.h"

#include <QString>

#include <stdexcept>

namespace db {

// The old engine's error numbers: callers branch on them, so they stay as they were.
enum ErrorNumber : int {
  kErrSubscript = 9,
  kErrObjectNotSet = 91,
  kErrNoIndex = 3019,
  kErrUpdateWithoutEdit = 3020,
  kErrNoCurrentRecord = 3021,
  kErrDuplicateKey = 3022,
  kErrFileNotFound = 3024,
  kErrDiskFull = 3026,
  kErrReadOnly = 3027,
  kErrWrongPassword = 3031,
  kErrDiskIo = 3043,
  kErrInvalidPath = 3044,
  kErrCannotOpen = 3049,
  kErrCannotOpenFile = 3051,
  kErrNullInKey = 3058,
  kErrTableExists = 3010,
  kErrSqlSyntax = 3075,
  kErrTableNotFound = 3078,
  kErrFieldTooSmall = 3163,
  kErrRecordDeleted = 3167,
  kErrDatabaseExists = 3204,
  kErrLocked = 3218,
  kErrItemNotFound = 3265,
  kErrPropertyNotFound = 3270,
  kErrFieldRequired = 3314,
  kErrZeroLength = 3315,
  kErrInUse = 3356,
  kErrObjectInvalid = 3420,
  kErrTypeConversion = 3421,
  kErrNumericOverflow = 3349,
  kErrAlreadyExists = 3367,
  kErrNotAnIndex = 3800,
};

// Raised by every engine operation that fails, like the old engine's runtime errors.
class DbError : public text::RuntimeError {
 public:
  DbError(int number, QString description) : RuntimeError(number, std::move(description)) {}
};

// The Japanese description of an error number; `arg` fills the name the text refers to.
QString errorDescription(int number, const QString& arg = QString());

[[noreturn]] void raise(int number, const QString& arg = QString());

// A new file that could not take its place at path, the system's err: 3204 where a file stands
// there, 3051 where the system refused it, otherwise a full disk (3026) or a disk error (3043)
// naming the file and the system's reason.
[[noreturn]] void raiseWriteFailure(const QString& path, int err);

// Error 3049 for a file in the old engine's own format, which this engine does not read.
[[noreturn]] void raiseOldFormat(const QString& path);

}  // namespace db
