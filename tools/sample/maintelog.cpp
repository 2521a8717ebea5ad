/*
 * Reads the maintenance log table T000 of the log database in Key00 order and returns one text
 * line per row, its fields joined by " | ". The S password comes from the installation's passwords
 * file.
 */
#include "sample/maintelog.h"

#include "sample/files.h"

#include "db/db.h"

namespace sample {
namespace {

// A field's text on one line: line breaks inside messages show as "\n".
QString text(const db::Recordset& rs, const char* field) {
  const QVariant v = rs.value(QLatin1String(field));
  if (db::isNull(v)) return QString();
  QString s = v.toString();
  // CRLF is replaced first so that it becomes one "\n" and not two.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
  s.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
  s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return s;
}

QString statusName(const QString& status) {
  // Codes 0, 1 and 2 get names. Any other value, empty included, is returned unchanged.
  if (status == QLatin1String("0")) return QStringLiteral("正常");
  if (status == QLatin1String("1")) return QStringLiteral("異常");
  if (status == QLatin1String("2")) return QStringLiteral("状態");
  return status;
}

}  // namespace

QStringList maintenanceLog(const Layout& layout) {
  const QString password = passwordOf(readPasswords(layout.passwordsFile()), QStringLiteral("S"));
  db::Workspace ws;
  db::Database d = ws.openDatabase(layout.logDb(), false, true, password);
  db::Recordset rs = d.openRecordset(QStringLiteral("T000"));
  rs.setIndex(QStringLiteral("Key00"));
  QStringList lines;
  // An empty table returns an empty list without moving the cursor.
  if (rs.recordCount() > 0) {
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
      // The first column joins L000 and L001 with a hyphen, so 3 and 1 give "3-1".
      lines << QStringList{text(rs, "L000") + QLatin1Char('-') + text(rs, "L001"),
                           text(rs, "I000"),
                           statusName(text(rs, "I001")),
                           text(rs, "D000"),
                           text(rs, "A010"),
                           text(rs, "A011"),
                           text(rs, "A012"),
                           text(rs, "M010"),
                           text(rs, "M011")}
                   .join(QStringLiteral(" | "));
    }
  }
  ws.close();
  return lines;
}

}  // namespace sample
