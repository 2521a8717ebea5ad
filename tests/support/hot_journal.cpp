/*
 * Drives the db_hot_journal child program to leave a database whose journal is hot, either by
 * letting it die at its commit or by keeping it mid-transaction as a LiveWriter. hotJournal reads
 * the journal's header to tell whether the journal counts pages to play back. leaveHotJournal
 * confirms its result with that check.
 */
#include "support/hot_journal.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vqmtest {

void leaveHotJournal(const QString& path, const QString& password) {
  QProcess p;
  p.start(QStringLiteral(DB_HOT_JOURNAL), {path, password});
  ASSERT_TRUE(p.waitForFinished(30000));
  // The child kills itself with SIGKILL as the commit removes the journal, so a normal exit means
  // the commit never reached that point.
  ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAllStandardError().toStdString();
  ASSERT_TRUE(hotJournal(path + "-journal")) << path.toStdString();
}

bool hotJournal(const QString& journal) {
  QFile f(journal);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray header = f.read(12);
  // Bytes 8 to 11 of the header, the page count, must not all be zero; a missing or shorter file
  // counts as not hot.
  return header.size() == 12 && header.mid(8, 4) != QByteArray(4, '\0');
}

LiveWriter::LiveWriter(const QString& path, const QString& password) {
  process_.start(QStringLiteral(DB_HOT_JOURNAL), {path, password, "hold"});
  // The child prints "writing" only once its transaction holds the file locked.
  writing_ = process_.waitForReadyRead(30000) && process_.readAllStandardOutput() == "writing\n";
  EXPECT_TRUE(writing_) << process_.readAllStandardError().toStdString();
}

LiveWriter::~LiveWriter() { kill(); }

void LiveWriter::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(30000);
}

}  // namespace vqmtest
