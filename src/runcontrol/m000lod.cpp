#include "runcontrol/m000lod.h"

#include "common/forms.h"
#include "common/state.h"
#include "runcontrol/m000f.h"

namespace vqm {
namespace {

void prepare(ui::Sheet& sheet) {
  sheet.setMaxRows(1);
  sheet.setTypeEditLen(ui::Sheet::kEditLen);
}

}  // namespace

void m000lod() {
  M000F& f = loadedM000F();
  // The page buttons show these tabs when they switch pages.
  f.VSIT(0).setTabVisible(1, false);
  f.VSIT(0).setTabVisible(2, false);
  switch (f.Lab0) {
    case -1:
    case 0:
      prepare(g().panel.SS(0));
      break;
    case 1:
    case 2:
    case 4:
    case 6:
      f.loadSS(f.Lab0);
      prepare(g().panel.SS(f.Lab0));
      break;
    case 3:
    case 5:
    case 7:
      for (int i = 30; i <= 34; ++i) {
        f.loadSS(i);
        prepare(g().panel.SS(i));
      }
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 33, QStringLiteral("m000lod"),
                    QStringLiteral("m000f.lab0"), QString::number(f.Lab0));
  }
}

}  // namespace vqm
