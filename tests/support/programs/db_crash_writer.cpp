// Child process of the engine's crash tests: db_crash_writer <path> <password> [idle|hold].
// Writes rows whose fields check each other, and rewrites older ones, until it is killed.
// After the first kReadyRows rows are committed it prints "ready". With "idle" it writes one
// row, prints "written" and waits in its event loop until it is killed. With "hold" it opens
// the file, prints "holding" and keeps it open, writing nothing, until it is killed.

#include "db/db.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int kReadyRows = 3000;  // the crash test expects at least these rows back

QString keyOf(qint64 i) { return QString("%1").arg(i, 8, 10, QChar('0')); }

// A001 ties the row's key to its number, so a half-written row shows.
QString checkOf(const QString& key, qint64 number) {
  return key + "/" + QString::number(number) + "/" + QString("確認").repeated(int(number % 7));
}

db::FieldDef field(const QString& name, db::FieldType type, int size = 0) {
  db::FieldDef f;
  f.name = name;
  f.type = type;
  f.size = size;
  return f;
}

db::IndexDef index(const QString& name, const QString& field, bool unique) {
  db::IndexDef i;
  i.name = name;
  i.fields = QStringList{field};
  i.primary = unique;
  i.unique = unique;
  return i;
}

db::TableDef rowsTable() {
  db::TableDef t;
  t.name = "Rows";
  t.fields = {field("A000", db::FieldType::Text, 8), field("L000", db::FieldType::Long),
              field("A001", db::FieldType::Text, 60)};
  t.indexes = {index("Key00", "A000", true), index("Key01", "L000", false)};
  return t;
}

void addRow(db::Recordset& rs, qint64 i) {
  rs.addNew();
  rs.setValue("A000", keyOf(i));
  rs.setValue("L000", i);
  rs.setValue("A001", checkOf(keyOf(i), i));
  rs.update();
}

// Rewrites an older row: a new number and the check that goes with it.
void bumpRow(db::Recordset& rs, qint64 i) {
  rs.seek("=", {keyOf(i)});
  if (rs.noMatch()) return;
  const qint64 number = rs.value("L000").toLongLong() + 1;
  rs.edit();
  rs.setValue("L000", number);
  rs.setValue("A001", checkOf(keyOf(i), number));
  rs.update();
}

}  // namespace

// Writes one row and leaves its batch to the workspace while the event loop waits.
int writeAndIdle(db::Recordset& rs) {
  addRow(rs, rs.recordCount());
  std::printf("written\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

int main(int argc, char** argv) {
  const bool idle = argc == 4 && QByteArray(argv[3]) == "idle";
  const bool hold = argc == 4 && QByteArray(argv[3]) == "hold";
  if (argc != 3 && !idle && !hold) {
    std::fprintf(stderr, "usage: db_crash_writer <path> <password> [idle|hold]\n");
    return 2;
  }
  // The event loop is there before the first write, as in the tool.
  std::optional<QCoreApplication> app;
  if (idle) app.emplace(argc, argv);
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString password = QString::fromLocal8Bit(argv[2]);
  try {
    db::Workspace ws;
    db::Database d = QFileInfo::exists(path) ? ws.openDatabase(path, false, false, password)
                                             : ws.createDatabase(path, password);
    if (hold) {
      std::printf("holding\n");
      std::fflush(stdout);
      for (;;) pause();
    }
    if (!d.hasTable("Rows")) d.createTable(rowsTable());
    db::Recordset rs = d.openRecordset("Rows");
    rs.setIndex("Key00");
    if (idle) return writeAndIdle(rs);
    for (qint64 i = rs.recordCount();; ++i) {
      addRow(rs, i);
      if (i % 3 == 2) bumpRow(rs, i / 3);
      if (i + 1 == kReadyRows) {
        ws.commitAll();
        std::printf("ready\n");
        std::fflush(stdout);
      }
    }
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "db_crash_writer: %d %s\n", e.number(),
                 e.description().toLocal8Bit().constData());
    return 1;
  }
}
