#include "safety/dbprobe.h"

#include "common/lookups.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "db/dberror.h"
#include "db/integrity.h"
#include "text/error.h"

namespace vqm {

namespace {

db::Workspace& workspace() {
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  return *g().workspace;
}

// What the integrity check finds is damage (3049), told in the tool's words; the first table
// it names goes to table.
void openAndCheck(db::Database& d, const QString& path, const QString& password, bool withIntegrity,
                  QString& table) {
  d = workspace().openDatabase(path, false, false, password);
  if (!withIntegrity) return;
  const QString problems = d.integrityCheck();
  if (problems != QLatin1String("ok")) {
    d.close();
    const db::IntegrityReport report = db::integrityReport(problems);
    table = report.table;
    throw db::DbError(db::kErrCannotOpen, report.text);
  }
}

}  // namespace

ProbeResult probeDatabase(const QString& path, const std::vector<int>& order, bool keepRefusals,
                          bool withIntegrity) {
  ProbeResult r;
  db::Database d;
  QString refusal;
  for (const int slot : order) {
    r.openErr = 0;
    try {
      openAndCheck(d, path, dpwd(pwdLetter(slot)), withIntegrity, r.table);
      r.slot = slot;
      r.letter = pwdLetter(slot);
      break;
    } catch (const text::RuntimeError& e) {
      r.openErr = e.number();
      if (r.openErr != db::kErrWrongPassword) {
        r.openText += e.description();
        break;
      }
      refusal = e.description();
      if (keepRefusals) r.openText += refusal;
    }
  }
  // Every letter refused: the reason is the engine's, not an empty text.
  if (r.openErr != 0 && r.openText.isEmpty()) r.openText = refusal;
  if (r.openErr != 0) return r;
  try {
    d.close();
  } catch (const text::RuntimeError& e) {
    r.closeErr = e.number();
    r.closeText = e.description();
  }
  return r;
}

void releaseSlotsOf(const QString& path) {
  const QString wanted = M000ShortPath(path);
  if (wanted.isEmpty()) return;
  for (db::Database& d : g().dbSlot) {
    try {
      if (d.isSet() && d.isOpen() && M000ShortPath(d.name()) == wanted) d.close();
    } catch (const text::RuntimeError&) {
      // A slot that cannot be closed keeps the file busy; the rewrite then says so.
    }
  }
}

}  // namespace vqm
