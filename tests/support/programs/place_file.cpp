// Child process of the journal tests: puts a new file at a name one of the ways the tool does,
// so that a test can preload a failing sync into it (support/programs/sync_fails.c).
// Usage: place_file copy|copy-whole|extract|place|move-over|move|trash FROM TO
//   copy        the tool's file operation "CopyFile" from FROM to TO
//   copy-whole  os::copyFileAtomic from FROM to TO
//   extract     the archive FROM, of files one of which is named as TO, extracted into TO's
//               folder
//   place       os::placeWhole of FROM, a finished file, at TO (a file written back, a new set)
//   move-over   os::renameWithJournal of FROM over TO (a backup put back)
//   move        os::renameWithJournal of FROM to TO, a free name (a file put aside)
//   trash       os::trashWithJournal of FROM (TO unused)
// Exits 0 when the new file took the name, 1 when the way reported a failure.

#include "common/files.h"
#include "common/state.h"

#include "lha/lha.h"
#include "os/dbfiles.h"
#include "os/files.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4) {
    std::fprintf(stderr,
                 "usage: place_file copy|copy-whole|extract|place|move-over|move|trash FROM TO\n");
    return 2;
  }
  const QString& how = args[1];
  const QString& from = args[2];
  const QString& to = args[3];
  vqm::g().boxes.setResponder([](const ui::Box&) { return ui::vbOK; });
  if (how == "copy") return vqm::hvFileSystemObject("CopyFile", from, to) == 0 ? 0 : 1;
  if (how == "copy-whole") return os::copyFileAtomic(from, to).ok() ? 0 : 1;
  if (how == "place") return os::placeWhole(from, to) == 0 ? 0 : 1;
  if (how == "move-over") return os::renameWithJournal(from, to, os::Existing::Replaced) ? 0 : 1;
  if (how == "move") return os::renameWithJournal(from, to, os::Existing::Kept) ? 0 : 1;
  if (how == "trash") return os::trashWithJournal(from) ? 0 : 1;
  if (how == "extract") {
    try {
      return lha::extract(from, QFileInfo(to).path()) >= 1 ? 0 : 1;
    } catch (const lha::Error& e) {
      std::fprintf(stderr, "place_file: %s\n", e.what());
      return 1;
    }
  }
  return 2;
}
