#include "text/error.h"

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
    default:
      return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
  }
}

}  // namespace

RuntimeError::RuntimeError(int number) : RuntimeError(number, describe(number)) {}

RuntimeError::RuntimeError(int number, QString description)
    : std::runtime_error(description.toStdString()),
      number_(number),
      description_(std::move(description)) {}

}  // namespace text
