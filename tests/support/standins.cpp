#include "support/standins.h"

#include "common/state.h"
#include "safety/m000bak.h"
#include "safety/m000res.h"

#include "text/error.h"

namespace vqmtest {
namespace {

using vqm::g;

// The stand-in's part of a call: records it and, when the routine works at all (active),
// yields once as long work does and does what was asked of it. Returns the error asked for
// (0 when nothing was, or when inactive).
int standIn(const QString& routine, const QString& arguments, bool active = true) {
  vqm::ProcessState& s = g();
  StandIns& st = stubs();
  const QString call = routine + QLatin1Char('(') + arguments + QLatin1Char(')');
  st.calls << call;
  if (!active) return 0;
  s.events.doEvents();
  auto found = st.act.find(call);
  if (found == st.act.end()) found = st.act.find(routine);
  if (found == st.act.end()) return 0;
  const StandIn act = found->second;
  if (act.action) act.action();
  if (act.cancel != 0) s.intCancel = act.cancel;
  if (act.raise != 0) {
    throw text::RuntimeError(act.raise, routine + QStringLiteral("で実行時ｴﾗｰが発生しました。"));
  }
  return act.err;
}

// For the routines that report through intMainteErr.
void intoMainteErr(int err) {
  if (err != 0) g().intMainteErr = err;
}

bool notCancelled() { return g().intCancel == 0; }

QString number(int n) { return QString::number(n); }

}  // namespace

StandIns& stubs() {
  static StandIns current;
  return current;
}

void installStandIns() {
  stubs() = StandIns();
  vqm::RunCallees& c = g().callees;
  c.M000Chk = [](QString& targets, QString& backups, QString& compactions, int& err, int,
                 QString&) {
    err = standIn(QStringLiteral("M000Chk"), QString());
    targets = stubs().targets;
    backups = stubs().backups;
    compactions = stubs().compactions;
    // Nothing to work on: nothing to back up or compact either.
    if (targets.isEmpty()) {
      backups.clear();
      compactions.clear();
    }
  };
  c.M000BakChk = [](const QString& list, int& err, int, QString&) {
    err = standIn(QStringLiteral("M000BakChk"), list);
  };
  c.M000Bak = [](const QString& list, int& err, int spare, QString& msg) {
    err = standIn(QStringLiteral("M000Bak"), list, notCancelled());
    if (err == 0 && notCancelled()) vqm::M000Bak(list, err, spare, msg);
  };
  c.M000Cmp = [](int ind, const QString& list) {
    intoMainteErr(
        standIn(QStringLiteral("M000Cmp"), number(ind) + QLatin1Char(',') + list, notCancelled()));
  };
  c.M000Res = [](const QString& list) {
    const int before = g().intCancel;
    const int err = standIn(QStringLiteral("M000Res"), list, before == 0);
    if (before != 0) return;
    if (err != 0) {
      intoMainteErr(err);
      return;
    }
    // A Cancel pressed meanwhile does not stop a restore once begun.
    const int pressed = g().intCancel;
    g().intCancel = 0;
    vqm::M000Res(list);
    if (pressed != 0) g().intCancel = pressed;
  };
  c.m000del = [](const QString& list) {
    intoMainteErr(standIn(QStringLiteral("m000del"), list, notCancelled()));
  };
  c.Mainte = [](int& mode, int& sub) {
    intoMainteErr(standIn(QStringLiteral("Mainte"), number(mode) + QLatin1Char(',') + number(sub)));
    if (mode == 1 && sub == -2 && stubs().deleteUserData) sub = -10;
  };
  c.m000chksys = [](int& result, int, const QString&) {
    result = standIn(QStringLiteral("m000chksys"), QString());
  };
  c.M000TanClr = [] { intoMainteErr(standIn(QStringLiteral("M000TanClr"), QString())); };
  c.M000SysUpd = [](const QString& targets) {
    intoMainteErr(standIn(QStringLiteral("M000SysUpd"), targets));
  };
  c.M000Sys02 = [](int ind) { intoMainteErr(standIn(QStringLiteral("M000Sys02"), number(ind))); };
  // The process ends after a system self-update: here it is only recorded.
  c.endProgram = [] { standIn(QStringLiteral("endProgram"), QString()); };
}

}  // namespace vqmtest
