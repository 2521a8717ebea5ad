#include "runcontrol/m000lod.h"

#include "common/forms.h"
#include "runcontrol/m000f.h"
#include "ui/grid.h"

namespace vqm {
namespace {

void prepare(ui::Grid& grid) {
  grid.setMaxRows(1);
  grid.setTypeEditLen(ui::Grid::kEditLen);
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
      prepare(f.SS(0));
      break;
    case 1:
    case 2:
    case 4:
    case 6:
      prepare(f.loadSS(f.Lab0));
      break;
    case 3:
    case 5:
    case 7:
      for (int i = 30; i <= 34; ++i) prepare(f.loadSS(i));
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 33, QStringLiteral("m000lod"),
                    QStringLiteral("m000f.lab0"), QString::number(f.Lab0));
  }
}

}  // namespace vqm
