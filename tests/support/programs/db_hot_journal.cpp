// Child process of the journal tests: db_hot_journal <path> <password>. Opens the database and
// adds a table of rows in one transaction, and dies by SIGKILL as that commit removes the
// journal: the file then holds the transaction, and the journal beside it, hot, takes it back
// when the file is next opened. The lock marker the killed process leaves is stale.

#include "db/db.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

sqlite3_vfs* plain = nullptr;
sqlite3_vfs dying;

int deleteOrDie(sqlite3_vfs*, const char* name, int syncDir) {
  if (QByteArray(name).endsWith("-journal")) ::kill(::getpid(), SIGKILL);
  return plain->xDelete(plain, name, syncDir);
}

db::FieldDef field(const QString& name, db::FieldType type, int size = 0) {
  db::FieldDef f;
  f.name = name;
  f.type = type;
  f.size = size;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: db_hot_journal <path> <password>\n");
    return 2;
  }
  plain = sqlite3_vfs_find(nullptr);
  dying = *plain;
  dying.zName = "dying-at-commit";
  dying.xDelete = deleteOrDie;
  sqlite3_vfs_register(&dying, 1);
  try {
    db::Workspace ws;
    db::Database d = ws.openDatabase(QString::fromLocal8Bit(argv[1]), false, false,
                                     QString::fromLocal8Bit(argv[2]));
    d.transaction([&] {
      db::TableDef t;
      t.name = "Killed";
      t.fields = {field("A000", db::FieldType::Text, 60)};
      d.createTable(t);
      for (int i = 0; i < 200; ++i) {
        d.execute("INSERT INTO Killed VALUES (?)", {QString("row %1 of the killed commit").arg(i)});
      }
    });
    ws.commitAll();
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "db_hot_journal: %d %s\n", e.number(),
                 e.description().toLocal8Bit().constData());
    return 1;
  }
  std::fprintf(stderr, "db_hot_journal: the commit removed no journal\n");
  return 1;
}
