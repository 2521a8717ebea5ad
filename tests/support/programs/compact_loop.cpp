// Child process of the compaction crash test: compact_loop <path> <password>. Compacts the
// file in place again and again, printing "ready" after the first round, until it is killed.

#include "db/db.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) return 2;
  db::Workspace ws;
  for (bool first = true;; first = false) {
    ws.compactInPlace(args[1], args[2], args[2]);
    if (first) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
