/*
 * Gives runtime errors their messages and throws them. describe maps each known number to its
 * message and any other number to a generic one. The constructors and raise helpers build on
 * describe, adding the file path or the system's reason for an errno. raiseWriteFailure sorts an
 * errno into one of three numbers.
 */
#include "text/error.h"

#include <cerrno>
#include <cstring>

namespace text {
namespace {

QString describe(int number) {
  switch (number) {
    case kErrInvalidCall:
      return QStringLiteral("プロシージャの呼び出し、または引数が不正です。");
    case kErrOverflow:
      return QStringLiteral("オーバーフローしました。");
    case kErrTypeMismatch:
      return QStringLiteral("型が一致しません。");
    case kErrFileNotFound:
      return QStringLiteral("ファイルが見つかりません。");
    case kErrDeviceIo:
      return QStringLiteral("デバイス I/O エラーです。");
    case kErrFileExists:
      return QStringLiteral("既に同名のファイルが存在しています。");
    case kErrDiskFull:
      return QStringLiteral("ディスクの空き容量が不足しています。");
    case kErrPermission:
      return QStringLiteral("書き込みできません。");
    case kErrFileAccess:
      return QStringLiteral("パス名が無効です。");
    case kErrPathNotFound:
      return QStringLiteral("パスが見つかりません。");
    default:
      return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
  }
}

}  // namespace

// Delegates so that what() and description() carry the same text.
RuntimeError::RuntimeError(int number) : RuntimeError(number, describe(number)) {}

// what() holds the description converted to UTF-8 by toStdString.
RuntimeError::RuntimeError(int number, QString description)
    : std::runtime_error(description.toStdString()),
      number_(number),
      description_(std::move(description)) {}

void raiseFileError(int number, const QString& path) {
  // The path follows the message in brackets.
  throw RuntimeError(number, describe(number) + QStringLiteral(" [") + path + QLatin1Char(']'));
}

// A quota or a file-size limit is reported as a full disk.
bool isDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

QString fileFailureText(const QString& path, const QString& what, int err) {
  const QString reason =
      isDiskFull(err) ? describe(kErrDiskFull) : QString::fromLocal8Bit(std::strerror(err));
  return QStringLiteral("ﾌｧｲﾙ[%1]%2(%3)").arg(path, what, reason);
}

QString writeFailureText(const QString& path, int err) {
  return fileFailureText(path, QStringLiteral("に書き込めません。"), err);
}

void raiseWriteFailure(const QString& path, int err) {
  int number = kErrDeviceIo;
  if (isDiskFull(err)) number = kErrDiskFull;
  // Any other errno, such as EIO, stays 57.
  if (err == EACCES || err == EPERM) number = kErrPermission;
  throw RuntimeError(number, writeFailureText(path, err));
}

QString refusalText(const QString& place) {
  return QLatin1Char('[') + place + QStringLiteral("]へのｱｸｾｽが拒否されました。");
}

void raiseRefusal(const QString& place) { throw RuntimeError(kErrPermission, refusalText(place)); }

}  // namespace text
