// Child process of the journal tests: db_hot_journal <path> <password> [hold]. Opens the database
// and adds a table of rows in one transaction, and dies by SIGKILL as that commit removes the
// journal: the file then holds the transaction, and the journal beside it, hot, takes it back
// when the file is next opened. The lock marker the killed process leaves is stale.
// With "hold", another program's writer in the middle of its transaction: SQLite alone adds the
// table, its pages spilt into the file, prints "writing" and holds the file locked with its
// journal live until it is killed (which leaves the journal hot) or its input closes.

#include "db/db.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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

// The transaction under way, its pages in the file beyond what the cache holds.
int holdWriting(const char* path, const char* password) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(path, &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_key(h, password, static_cast<int>(std::strlen(password))) != SQLITE_OK ||
      sqlite3_exec(h,
                   "PRAGMA cache_size = 2; BEGIN; CREATE TABLE Killed (A000 TEXT);"
                   " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                   " INSERT INTO Killed SELECT 'row ' || i || ' of the killed commit' FROM n;",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "db_hot_journal: %s\n", sqlite3_errmsg(h));
    return 1;
  }
  std::printf("writing\n");
  std::fflush(stdout);
  char c = 0;
  while (::read(0, &c, 1) > 0) {
  }
  ::kill(::getpid(), SIGKILL);
  return 1;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[3], "hold") == 0) return holdWriting(argv[1], argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: db_hot_journal <path> <password> [hold]\n");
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
