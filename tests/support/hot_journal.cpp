#include "support/hot_journal.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vqmtest {

void leaveHotJournal(const QString& path, const QString& password) {
  QProcess p;
  p.start(QStringLiteral(DB_HOT_JOURNAL), {path, password});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAllStandardError().toStdString();
  ASSERT_TRUE(hotJournal(path + "-journal")) << path.toStdString();
}

bool hotJournal(const QString& journal) {
  QFile f(journal);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray header = f.read(12);
  return header.size() == 12 && header.mid(8, 4) != QByteArray(4, '\0');
}

}  // namespace vqmtest
