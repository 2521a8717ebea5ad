/*
 * Writes the hierarchy maintenance's log records and turns data-kind codes into display names.
 * M200Log writes a record for every code. For a non-zero code it also stores the code as the run's
 * maintenance error, so one call both logs a failure and passes it on. m200la1 maps several kind
 * codes onto each name and warns for any code it does not list.
 */
#include "hierarchy_parts/m200log.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/state.h"

namespace vqm {

int M200Log(qint32 code, const QString& subject1, const QString& subject2, const QString& subject3,
            const QString& action, const QString& message) {
  // The record is written before the early return, so a success (code 0) is logged too, with
  // status 0.
  M000LogAdd(6, subject1, subject2, subject3, action, message, code != 0 ? 1 : 0);
  if (code == 0) return 0;
  // A later failure replaces an earlier one, so the run keeps the last non-zero code, not the
  // first.
  g().intMainteErr = code;
  return -1;
}

// Several codes share one label; for example 1, 41, 61, 81 and 101 all return the same name.
QString m200la1(int kind) {
  switch (kind) {
    case 1:
    case 41:
    case 61:
    case 81:
    case 101:
      return QStringLiteral("基礎単価");
    case 2:
    case 42:
    case 62:
    case 82:
    case 102:
      return QStringLiteral("損料単価");
    case 3:
    case 43:
    case 63:
    case 83:
    case 103:
      return QStringLiteral("機械運転単価表");
    case 4:
      return QStringLiteral("機械運転ﾊﾟﾀｰﾝ");
    case 6:
    case 46:
    case 66:
    case 86:
    case 106:
      return QStringLiteral("単価表");
    case 7:
      return QStringLiteral("経費区分");
    case 8:
      return QStringLiteral("階層条件");
    case 9:
      return QStringLiteral("ﾌﾛｰ図");
    case 10:
    case 110:
      return QStringLiteral("出力帳票");
    case 11:
      return QStringLiteral("出力帳票ﾊﾟﾀｰﾝ");
    case 12:
    case 52:
    case 72:
    case 92:
      return QStringLiteral("内訳表");
    case 13:
    case 113:
      return QStringLiteral("経費明細");
    case 14:
      return QStringLiteral("単価ﾊﾟﾀｰﾝ");
    case 15:
      return QStringLiteral("初期値設定");
    case 16:
      return QStringLiteral("印刷ﾊﾟﾀｰﾝ");
    case 17:
      return QStringLiteral("発注者");
    case 18:
      return QStringLiteral("単価地区対応表");
    case 21:
      return QStringLiteral("対応ｺｰﾄﾞ基礎単価");
    case 22:
      return QStringLiteral("対応ｺｰﾄﾞ損料単価");
    case 23:
      return QStringLiteral("対応ｺｰﾄﾞ機械運転単価表");
    case 26:
      return QStringLiteral("対応ｺｰﾄﾞ単価表");
    case 27:
      return QStringLiteral("名称情報");
    case 28:
      return QStringLiteral("自動読込情報");
    case 30:
      return QStringLiteral("設計書");
    case 31:
      return QStringLiteral("帳票パターン定義");
    case 32:
      return QStringLiteral("コード付替定義");
    case 54:
      return QStringLiteral("実行単価");
    case 100:
      return QStringLiteral("新積算");
    case 330:
      return QStringLiteral("学習情報");
    default:
      // An unlisted code such as 5 or 29 is warned as number 23 together with its value, and a
      // null QString comes back.
      msgwarnSelect(QStringLiteral("vqmm200"), 23, QStringLiteral("m200la1"),
                    QStringLiteral("intla1"), QString::number(kind));
      return QString();
  }
}

}  // namespace vqm
