#include "startup/state.h"

namespace vqm {
namespace {

// The process state itself: the only mutable static of the tool.
std::unique_ptr<ProcessState>& holder() {
  static std::unique_ptr<ProcessState> state;
  return state;
}

std::unique_ptr<ProcessState> freshState() {
  auto state = std::make_unique<ProcessState>();
  state->workspace = std::make_unique<db::Workspace>();
  state->clock = std::make_unique<os::SystemClock>();
  return state;
}

}  // namespace

ProcessState& g() {
  auto& state = holder();
  if (!state) state = freshState();
  return *state;
}

void resetProcessState() {
  auto& state = holder();
  if (state) {
    // Slots first, then the workspace, so that every file is let go of before the new state.
    for (auto& rs : state->rsSlot) rs = db::Recordset();
    for (auto& d : state->dbSlot) d = db::Database();
    try {
      if (state->workspace && !state->workspace->isClosed()) state->workspace->close();
    } catch (const db::DbError&) {
      // Nothing more can be done for files of a state that is being dropped.
    }
    state.reset();
  }
  state = freshState();
}

}  // namespace vqm
