#include "common/merge.h"

#include "common/progress.h"
#include "common/slots.h"
#include "common/sqlcopy.h"
#include "common/state.h"

#include "db/db.h"
#include "os/dbfiles.h"
#include "os/paths.h"

#include <QFileInfo>

namespace vqm {
namespace {

const QString kAlias = QStringLiteral("vqm_std2");
const QString kSavepoint = QStringLiteral("vqm_std_merge");
const QStringList kTables = {QStringLiteral("T150"), QStringLiteral("T151"), QStringLiteral("T152"),
                             QStringLiteral("T153")};

const QString kMode = QStringLiteral("[社内モード]");
const QString kExpanding = QStringLiteral("1つ標準に展開中");
const QString kExpanded = QStringLiteral("1つ標準に展開完了");

// The panel text and, on Q001F, its progress line (which says less).
void progress(const QString& panel, const QString& line) {
  if (Progress* p = vqm::progress()) p->setProgressText(panel, line);
}

qint64 rowCount(const db::Database& d, const QString& schema, const QString& table) {
  return d
      .query(QStringLiteral("SELECT count(*) FROM ") + schema + QLatin1Char('.') + sqlName(table))
      .rows.at(0)
      .at(0)
      .toLongLong();
}

// Before the transaction ends: every table holds as many rows as its source, and the file
// passes its integrity check.
void verify(const db::Database& d, const QString& file) {
  for (const QString& table : kTables) {
    const qint64 source = rowCount(d, kAlias, table);
    const qint64 merged = rowCount(d, QStringLiteral("main"), table);
    if (merged != source) {
      throw db::DbError(db::kErrDiskIo,
                        table + QStringLiteral("の展開後の件数(") + QString::number(merged) +
                            QStringLiteral(")が元の件数(") + QString::number(source) +
                            QStringLiteral(")と一致しません。"));
    }
  }
  if (d.integrityCheck() != QLatin1String("ok")) db::raise(db::kErrCannotOpen, file);
}

// After a failure: nothing of the merge stays, whatever step it reached.
void undo(db::Database& d) {
  for (const QString& sql :
       {QStringLiteral("ROLLBACK TO ") + kSavepoint, QStringLiteral("RELEASE ") + kSavepoint}) {
    try {
      d.execute(sql);
    } catch (const text::RuntimeError&) {
      // Already undone with the failure itself (SQLite gave the transaction up).
    }
  }
}

void detachQuietly(db::Database& d) {
  try {
    d.detach(kAlias);
  } catch (const text::RuntimeError&) {
    // Not attached, or already let go.
  }
}

// Failures to close are passed over, as the tool did.
void closeSlots() {
  ProcessState& s = g();
  try {
    if (s.rsSlot[slotScratch].isOpen()) s.rsSlot[slotScratch].close();
  } catch (const text::RuntimeError&) {
  }
  try {
    if (s.dbSlot[slotStd].isOpen()) s.dbSlot[slotStd].close();
  } catch (const text::RuntimeError&) {
  }
}

void mergeTables(db::Database& d, const QString& second, const QString& target) {
  const QString password = dpwd(QStringLiteral("B"));
  // Opened on its own first: a wrong password or a damaged file is told as such (3031, 3049).
  db::Database source = g().workspace->openDatabase(second, false, true, password);
  d.attach(second, kAlias, password);
  try {
    d.execute(QStringLiteral("SAVEPOINT ") + kSavepoint);
    for (const QString& table : kTables) {
      progress(kMode + QLatin1Char('\r') + kExpanded + QLatin1Char('(') + table + QLatin1Char(')'),
               kMode + QLatin1Char(' ') + kExpanding);
      replaceRows(d, kAlias, table);
      g().events.doEvents();
    }
    verify(d, target);
    d.execute(QStringLiteral("RELEASE ") + kSavepoint);
  } catch (...) {
    undo(d);
    detachQuietly(d);
    source.close();
    throw;
  }
  d.detach(kAlias);
  source.close();
}

}  // namespace

bool M000StdMerge() {
  ProcessState& s = g();
  progress(kMode + QLatin1Char('\r') + kExpanding, kMode + QLatin1Char(' ') + kExpanding);
  if (!s.workspace) db::raise(db::kErrObjectNotSet);
  const QString target = os::findExisting(s.strStdMdb);
  if (target.isEmpty()) db::raise(db::kErrFileNotFound, s.strStdMdb);
  const QString second = os::findExisting(s.strStdMdb2);
  if (second.isEmpty()) db::raise(db::kErrFileNotFound, s.strStdMdb2);
  // A read-only file is opened read-only, so the first change fails before any is made.
  const bool readOnly = !QFileInfo(target).isWritable();
  try {
    db::Database& d = s.dbSlot[slotStd];
    d = s.workspace->openDatabase(target, readOnly, readOnly, dpwd(QStringLiteral("B")));
    s.rsSlot[slotScratch] = d.openRecordset(QStringLiteral("T150"));
    s.rsSlot[slotScratch].setIndex(QStringLiteral("Key00"));
    mergeTables(d, second, target);
  } catch (...) {
    closeSlots();
    throw;
  }
  // Only now is the second file's content safely in the first; a file that cannot be
  // deleted is merged again next time, to the same result.
  os::removeWithJournal(second);
  progress(kMode + QLatin1Char('\r') + kExpanded, kMode + QLatin1Char(' ') + kExpanded);
  closeSlots();
  return true;
}

}  // namespace vqm
