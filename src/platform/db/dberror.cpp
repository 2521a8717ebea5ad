/*
 * Turns the engine's error numbers into DbError exceptions that carry a Japanese description.
 * errorDescription looks the number up in a fixed table and fills in the name the text refers to,
 * and raise throws the result. raiseWriteFailure maps a system errno to one of four numbers, and
 * raiseOldFormat throws 3049 with a text of its own instead of the table's.
 */
#include "db/dberror.h"

#include <QHash>

#include <cerrno>

namespace db {

QString errorDescription(int number, const QString& arg) {
  // Built once, on the first call. Each number maps to UTF-8 text, where %1 marks the place for
  // arg.
  static const QHash<int, const char*> texts = {
      {kErrSubscript, "インデックスが有効範囲にありません。"},
      {kErrObjectNotSet, "オブジェクト変数または With ブロック変数が設定されていません。"},
      {kErrTableExists, "テーブル '%1' は既に存在します。"},
      {kErrNoIndex, "カレント インデックスがないため、この操作は無効です。"},
      {kErrUpdateWithoutEdit,
       "AddNew または Edit を実行せずに Update または CancelUpdate を実行しました。"},
      {kErrNoCurrentRecord, "カレント レコードがありません。"},
      {kErrDuplicateKey,
       "インデックス、主キー、またはリレーションシップで値が重複しているので、テーブル '%1' "
       "を変更できませんでした。"},
      {kErrFileNotFound, "ファイル '%1' が見つかりません。"},
      {kErrDiskFull, "ディスクの空き容量が不足しています。"},
      {kErrReadOnly, "データベースまたはオブジェクトが読み取り専用なので、更新できません。"},
      {kErrWrongPassword, "パスワードが正しくありません。"},
      {kErrDiskIo, "ディスクまたはネットワークでエラーが発生しました。%1"},
      {kErrInvalidPath, "'%1' は正しいパスではありません。"},
      {kErrCannotOpen,
       "データベース '%1' を開けません。データベースが壊れているか、データベース "
       "ファイルではありません。"},
      {kErrCannotOpenFile, "ファイル '%1' を開けません。アクセス権がないか、使用中です。"},
      {kErrNullInKey,
       "主キーまたは値の入力が必要なインデックスのフィールドに Null 値を入力する"
       "ことはできません。"},
      {kErrSqlSyntax, "SQL 文に誤りがあります。%1"},
      {kErrTableNotFound, "入力テーブルまたはクエリ '%1' が見つかりません。"},
      {kErrFieldTooSmall, "フィールド '%1' のサイズが小さすぎるため、データを格納できません。"},
      {kErrRecordDeleted, "レコードは削除されています。"},
      {kErrDatabaseExists, "データベース '%1' は既に存在します。"},
      {kErrLocked, "更新できません。現在ロックされています。"},
      {kErrItemNotFound, "要求された名前 '%1' に対応する項目がコレクションにありません。"},
      {kErrPropertyNotFound, "プロパティ '%1' が見つかりません。"},
      {kErrFieldRequired, "フィールド '%1' には値を入力してください。"},
      {kErrZeroLength, "フィールド '%1' には長さ 0 の文字列を入力できません。"},
      {kErrNumericOverflow, "フィールド '%1' の数値がオーバーフローしました。"},
      {kErrAlreadyExists, "'%1' という名前のオブジェクトは既にコレクションにあります。"},
      {kErrInUse, "データベース '%1' は使用中のため、この操作はできません。"},
      {kErrObjectInvalid, "オブジェクトが無効か、既に設定されていません。"},
      {kErrTypeConversion, "データ型変換エラーです。%1"},
      {kErrNotAnIndex, "'%1' はこのテーブルのインデックスではありません。"},
  };
  const auto it = texts.constFind(number);
  // A number missing from the table still gets a text that names the number, so raise works for
  // any number (for example 3000).
  if (it == texts.constEnd()) return QStringLiteral("エラー %1 が発生しました。").arg(number);
  QString text = QString::fromUtf8(it.value());
  // arg is used only where the text has %1. A text without the placeholder ignores arg rather than
  // passing it to arg(), which expects one.
  return text.contains("%1") ? text.arg(arg) : text;
}

void raise(int number, const QString& arg) { throw DbError(number, errorDescription(number, arg)); }

void raiseWriteFailure(const QString& path, int err) {
  // EEXIST is tested first, then EACCES or EPERM, which give 3051 naming the path.
  if (err == EEXIST) raise(kErrDatabaseExists, path);
  if (err == EACCES || err == EPERM) raise(kErrCannotOpenFile, path);
  // A full disk and any other errno do not use the table's text. They use writeFailureText, which
  // names the file and the system's reason.
  if (text::isDiskFull(err)) throw DbError(kErrDiskFull, text::writeFailureText(path, err));
  raise(kErrDiskIo, text::writeFailureText(path, err));
}

void raiseOldFormat(const QString& path) {
  throw DbError(kErrCannotOpen,
                QStringLiteral("データベース '%1' は旧形式のデータベースのため、このツールでは"
                               "読み込めません。")
                    .arg(path));
}

}  // namespace db
