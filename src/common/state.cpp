#include "common/state.h"

#include "common/logs.h"

#include "os/journal.h"

#include <QScopeGuard>

#include <memory>

namespace vqm {
namespace {

// A box answered without a screen goes to the text log; the boxes have written it to standard
// error already. Before the start-up has set up the log folder there is no log yet.
void logBox(const QString& line) {
  if (g().strLogDir.isEmpty()) return;
  try {
    logput(0, line);
  } catch (const text::RuntimeError&) {
    // Standard error has it.
  }
}

// Saves pending writes before the tool yields or waits on the user, so that other programs may
// have the files. Writes that could not be saved are never passed over in silence; the box
// that says so saves nothing more. A file another program keeps busy before a box is left to
// the workspace, which saves it once the tool idles.
void saveWrites(ProcessState& s, void (db::Workspace::*save)(), bool busyIsQuiet, bool& reporting) {
  if (reporting || !s.workspace || s.workspace->isClosed()) return;
  try {
    (s.workspace.get()->*save)();
  } catch (const text::RuntimeError& e) {
    if (busyIsQuiet && e.number() == db::kErrLocked) return;
    logBox(e.description());
    reporting = true;
    const auto done = qScopeGuard([&reporting] { reporting = false; });
    s.boxes.beep();
    s.boxes.show(e.description(), ui::vbCritical, QStringLiteral("確認"));
  }
}

// The process state itself: the only mutable static of the tool.
std::unique_ptr<ProcessState>& holder() {
  static std::unique_ptr<ProcessState> state;
  return state;
}

std::unique_ptr<ProcessState> freshState() {
  auto state = std::make_unique<ProcessState>();
  state->workspace = std::make_unique<db::Workspace>();
  state->clock = std::make_unique<os::SystemClock>();
  state->boxes.setLogger(logBox);
  // Whenever the tool yields, other programs may want its files: batches that have waited
  // their interval are saved first. Before a box or a modal window, every batch is.
  ProcessState* raw = state.get();
  auto reporting = std::make_shared<bool>(false);
  state->events.addBeforeYield(
      [raw, reporting] { saveWrites(*raw, &db::Workspace::commitDue, false, *reporting); });
  state->boxes.setBeforeModal(
      [raw, reporting] { saveWrites(*raw, &db::Workspace::commitAll, true, *reporting); });
  // A database of ours copied or replaced while a batch of ours is under way is taken as
  // that batch leaves it committed.
  os::setOwnWritesCommitter(
      [raw, reporting] { saveWrites(*raw, &db::Workspace::commitAll, true, *reporting); });
  return state;
}

}  // namespace

ProcessState& g() {
  auto& state = holder();
  if (!state) state = freshState();
  return *state;
}

namespace {

void drop(std::unique_ptr<ProcessState>& state) {
  if (!state) return;
  os::setOwnWritesCommitter({});
  state->frmProgress.reset();
  state->m000f.reset();
  // Slots first, then the workspace, so that every file is let go of before the new state.
  for (auto& rs : state->rsSlot) rs = db::Recordset();
  for (auto& d : state->dbSlot) d = db::Database();
  try {
    if (state->workspace && !state->workspace->isClosed()) state->workspace->close();
  } catch (const text::RuntimeError&) {
    // Nothing more can be done for files of a state that is being dropped.
  }
  state.reset();
}

}  // namespace

void resetProcessState() {
  auto& state = holder();
  drop(state);
  state = freshState();
}

ProcessStateAside::ProcessStateAside() : kept_(std::move(holder())) {}

ProcessStateAside::~ProcessStateAside() {
  drop(holder());
  holder() = std::move(kept_);
}

}  // namespace vqm
