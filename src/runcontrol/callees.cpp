#include "runcontrol/callees.h"

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"
#include "hierarchy_core/m200mnt.h"
#include "runcontrol/m000f.h"
#include "safety/m000bak.h"
#include "safety/m000bakchk.h"
#include "safety/m000chk.h"
#include "safety/m000cmp.h"
#include "safety/m000del.h"
#include "safety/m000res.h"
#include "screens/m001f.h"
#include "syssettings/m000sys.h"
#include "update/mainte.h"
#include "update/maintelink.h"
#include "update/maintestdver.h"

#include <cstdio>
#include <cstdlib>

namespace vqm {
namespace {

template <typename Function, typename Routine>
void bind(Function& entry, Routine routine) {
  if (!entry) entry = routine;
}

// The updater replaces the program's files: nothing of this process may stay.
void endProgram() {
  unloadM000F();
  dballclose();
  traceclose();
  g().instanceLock.reset();
  // Every file is closed; the static destructors of the widget toolkit, run from inside its
  // own event handling, would only crash the ending.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

const RunCallees& runCallees() {
  RunCallees& c = g().callees;
  bind(c.M000Chk, M000Chk);
  bind(c.M000BakChk, M000BakChk);
  bind(c.M000Bak, M000Bak);
  bind(c.M000Cmp, M000Cmp);
  bind(c.M000Res, M000Res);
  bind(c.m000del, m000del);
  bind(c.Mainte, Mainte);
  bind(c.maintestdver, maintestdver);
  bind(c.maintelink, maintelink);
  bind(c.endProgram, endProgram);
  bind(c.M200Mnt, M200Mnt);
  bind(c.m000chksys, m000chksys);
  bind(c.M000TanClr, M000TanClr);
  bind(c.M000SysUpd, M000SysUpd);
  bind(c.M000Sys02, M000Sys02);
  bind(c.m001get, m001get);
  return c;
}

}  // namespace vqm
