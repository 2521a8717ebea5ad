/*
 * Thin test wrappers over the sample installation's builders, plus helpers that open the
 * maintenance log and read it back. openNewLog builds Vqm.Mdb with the S password and opens it in
 * the log slot through the tool's own dbopen and rsopen, as a run would. logRecords queries that
 * same slot, so it needs openNewLog, or a run, first. readLogLines checks a text log byte by byte
 * for CP932 lines ended by CRLF.
 */
#include "support/sysdb_fixture.h"

#include "common/slots.h"
#include "common/state.h"
#include "sample/databases.h"
#include "sample/files.h"
#include "sample/tables.h"

#include "common/slots.h"
#include "common/state.h"

#include "text/cp932.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace vqmtest {

QString testPassword(const QString& key) { return QStringLiteral("pw") + key; }

void writePasswords(const QString& appPath, const std::vector<QString>& left_out) {
  sample::Passwords passwords;
  for (const QString& key : sample::passwordKeys()) {
    // A key listed in left_out gets no entry at all, so a test can see how the start copes with a
    // missing password.
    if (std::find(left_out.begin(), left_out.end(), key) != left_out.end()) continue;
    passwords[key] = testPassword(key);
  }
  ASSERT_NO_THROW(sample::writePasswords(appPath + QStringLiteral("/passwords.conf"), passwords));
}

void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables) {
  sample::createDatabase(path, password, tables);
}

void createSysDb(const QString& path, const QString& password, bool withLock) {
  sample::createSysDb(path, password, withLock);
}

db::TableDef logTableDef() { return sample::logTableDef(); }

void createLogDb(const QString& path, const QString& password) {
  sample::createLogDb(path, password);
}

void openNewLog(const QString& path) {
  createLogDb(path, testPassword(QStringLiteral("S")));
  int err = 0;
  QString msg;
  vqm::dbopen(path, vqm::slotLog, false, err, false, msg);
  // rsopen runs only after dbopen succeeded, so err and msg describe whichever step failed first.
  if (err == 0) vqm::rsopen(QStringLiteral("T000"), vqm::slotLog, vqm::slotLog, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  // Lab8 is set only after both opens succeeded.
  vqm::g().Lab8 = 1;
}

QStringList logRecords(const QString& columns) {
  // The order by run and sequence makes the list stable for comparison.
  const db::QueryResult r = vqm::g().dbSlot[vqm::slotLog].query(
      QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM T000 ORDER BY L000, L001"));
  QStringList out;
  for (const QVariantList& row : r.rows) {
    QStringList cells;
    for (const QVariant& v : row) cells << v.toString();
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

QStringList readLogLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QStringList lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    // Splits only on the CR LF pair, so a lone CR or LF stays inside the text of its line.
    const qsizetype end = bytes.indexOf("\r\n", start);
    if (end < 0) {
      // The tail after the last CRLF, for example "abc", becomes "abc<no CRLF>". A file that ends
      // in CRLF adds no empty line, because start then equals the size.
      lines << text::fromCp932(bytes.mid(start)) + QStringLiteral("<no CRLF>");
      break;
    }
    lines << text::fromCp932(bytes.mid(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace vqmtest
