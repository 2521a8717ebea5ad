#include "update/maintetblcopy.h"

#include "appliers/conventions.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/sqlcopy.h"
#include "common/state.h"

#include "db/db.h"

#include <QRegularExpression>

namespace vqm {
namespace {

const QString kAlias = QStringLiteral("vqm_incoming");

// Whole tables are the suite's "T" + three digits.
bool isTableName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^T[0-9]{3}$"));
  return pattern.match(name).hasMatch();
}

// What an interrupted run of this routine can have left in the target: the linked tables
// T170c to T174c through which the tool once read the incoming rows. Tables of any other
// name ending in "c" are the user's.
bool isHelperTable(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^T17[0-4]c$"));
  return pattern.match(name).hasMatch();
}

void removeHelperTables(db::Database& d) {
  for (const QString& name : d.tableNames()) {
    if (isHelperTable(name)) d.deleteTable(name);
  }
}

// Thrown to roll the replacement back when the run is cancelled during it.
struct Cancelled {};

class Replacement {
 public:
  Replacement(ApplierRun& run, const QString& databasePath)
      : run_(run), databasePath_(databasePath) {}

  void run() {
    ProcessState& s = g();
    db::Database& target = s.dbSlot[slotStd];
    const QString table = s.rsSlot[slotStd].name();
    if (!isTableName(table)) db::raise(db::kErrTableNotFound, table);
    show(QStringLiteral("削除中..."), QStringLiteral("更新中...(削除)"));
    if (ApplierRun::stopped()) return;
    const AttachedFile incoming(target, databasePath_, kAlias, dpwd(QStringLiteral("B")));
    try {
      target.transaction([&] { swap(target, table); });
    } catch (const Cancelled&) {
      // The old table stays whole.
    }
  }

 private:
  // The old rows go and the incoming ones come in one transaction of the target file, so a
  // failure or a cancel between the two keeps the old table and its Description.
  void swap(db::Database& target, const QString& table) const {
    removeHelperTables(target);
    target.execute(QStringLiteral("DELETE FROM main.") + sqlName(table));
    show(QStringLiteral("追加中..."), QStringLiteral("更新中...(追加)"));
    if (ApplierRun::stopped()) throw Cancelled{};
    copyRows(target, kAlias, table);
    writeDescription(slotStd, table, run_.incoming());
  }

  void show(const QString& step, const QString& line) const {
    if (Progress* p = progress())
      p->setProgressText(run_.header() + QLatin1Char('\r') + step, line);
    ApplierRun::yield();
  }

  ApplierRun& run_;
  QString databasePath_;
};

}  // namespace

void maintetblcopy(int mode, int /*code*/, const QString& databasePath) {
  ApplierRun run(mode, QStringLiteral("ﾌｧｲﾙ操作"));
  if (!run.enter()) return;
  // Both tests are made, so a table that fails both gets both records.
  const bool newer = run.serialTest();
  const bool meant = run.kindTest();
  if (!newer || !meant) return;
  run.guarded([&] { Replacement(run, databasePath).run(); });
}

}  // namespace vqm
