#pragma once

#include <QString>

#include <stdexcept>

namespace text {

// The old runtime's error numbers for the conversions here; the routines that trap runtime
// errors log and branch on them.
enum RuntimeErrorNumber : int {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrTypeMismatch = 13,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrPermission = 70,
  kErrFileAccess = 75,
  kErrPathNotFound = 76,
};

// Raised where the old runtime raised a runtime error (a text that is not a number, a value
// out of range). The base of every error that carries the old numbers (the database engine's
// too), so that a routine trapping any runtime error catches this one type.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int number);
  RuntimeError(int number, QString description);
  int number() const { return number_; }
  const QString& description() const { return description_; }

 private:
  int number_;
  QString description_;
};

// The runtime's text names no file; ours does, so that a box says which one failed.
[[noreturn]] void raiseFileError(int number, const QString& path);

// What the tool says where the system stopped the work on a file: "ﾌｧｲﾙ[" + path + "]" + what
// and the system's reason in brackets (a full disk, a quota or a size limit as a full disk).
// what is the work that failed ("に書き込めません。", "を開けません。").
QString fileFailureText(const QString& path, const QString& what, int err);
// The text of a write into path that the system stopped with err.
QString writeFailureText(const QString& path, int err);
// Whether err stopped a write for want of room (a full disk, a quota, a size limit).
bool isDiskFull(int err);
// A write into path, or its placing, that the system stopped with err, in writeFailureText's
// words: a full disk (61), a refusal (70) or otherwise a failing disk (57), never a wrong path.
[[noreturn]] void raiseWriteFailure(const QString& path, int err);

// What the tool says where the system refused it a file or folder for want of permission
// (the runtime's number 70), naming the place that refused.
QString refusalText(const QString& place);
[[noreturn]] void raiseRefusal(const QString& place);

}  // namespace text
