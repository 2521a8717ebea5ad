// The process state around the engine: pending writes are saved before every box and modal
// window, whoever answers it, so that the suite's other programs are not kept waiting on a user.

#include "common/state.h"

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include <QDialog>

using namespace vqm;
using namespace vqmtest;

namespace {

QString otherRow(int k) { return QString("INSERT INTO T (K) VALUES (%1)").arg(k); }

TEST_F(VqmTest, PendingWritesAreSavedBeforeEveryBoxAndModalWindow) {
  ensureWidgetApplication();
  const QString file = path("w.mdb");
  db::Database d = g().workspace->createDatabase(file, "");
  d.createTable(dbtest::table("T", {dbtest::field("K", db::FieldType::Long)},
                              {dbtest::index("Key00", {"K"}, true)}));
  db::Recordset rs = d.openRecordset("T");
  dbtest::addRow(rs, {1});
  ASSERT_FALSE(dbtest::otherProgramWrites(file, otherRow(2)));

  bool wroteDuringBox = false;
  g().boxes.setResponder([&](const ui::Box&) {
    wroteDuringBox = dbtest::otherProgramWrites(file, otherRow(2));
    return int(ui::vbOK);
  });
  g().boxes.show(QStringLiteral("確認してください。"), ui::vbOKOnly, QStringLiteral("確認"));
  EXPECT_TRUE(wroteDuringBox);

  dbtest::addRow(rs, {3});
  bool wroteDuringWindow = false;
  g().boxes.setDialogResponder([&](QDialog&) {
    wroteDuringWindow = dbtest::otherProgramWrites(file, otherRow(4));
    return int(QDialog::Accepted);
  });
  QDialog window;
  g().boxes.exec(window);
  EXPECT_TRUE(wroteDuringWindow);
  rs.setIndex("Key00");
  EXPECT_EQ(dbtest::column(rs, "K"), QStringList({"1", "2", "3", "4"}));
}

}  // namespace
