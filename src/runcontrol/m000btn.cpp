#include "runcontrol/m000btn.h"

#include "runcontrol/m000f.h"
#include "startup/forms.h"
#include "ui/grid.h"

namespace vqm {
namespace {

// The details page (button 2) or the log page (button 3), and back to the operation page.
void switchPage(M000F& f, int index) {
  QTabWidget& pages = f.VSIT(0);
  const int page = index - 1;
  bool mainPage = false;
  if (pages.currentIndex() == 0) {
    pages.setTabVisible(page, true);
    pages.setCurrentIndex(page);
    pages.setTabVisible(0, false);
    f.VSEBtn(index).setCaption(QStringLiteral("戻る"));
    f.VSEBtn(0).setVisible(false);
  } else {
    pages.setTabVisible(0, true);
    pages.setCurrentIndex(0);
    pages.setTabVisible(page, false);
    f.VSEBtn(index).setCaption(QStringLiteral("詳細 ﾛｸﾞ").mid((index - 2) * 3, 3));
    f.VSEBtn(0).setVisible(optindex(f.Options()) != 34);
    mainPage = true;
  }
  f.VSEBtn(1).setVisible(mainPage);
  f.VSEBtn(index == 2 ? 3 : 2).setVisible(mainPage);
  f.VSEBtn(4).setVisible(mainPage);
  f.Label(2).setVisible(mainPage && f.Lab0 == 4);
  f.ImNumber(0).setVisible(mainPage && f.Lab0 == 4);
  const bool generations = mainPage && (f.Lab0 != 3 || f.Option(30).isChecked());
  f.Label(3).setVisible(generations);
  f.ImNumber(1).setVisible(generations);
}

}  // namespace

void VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  M000F& f = loadM000F();
  if (Button != 0 && Button != 1) return;
  switch (Index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 20:
    case 21:
    case 30:
    case 31:
    case 32:
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 1, QStringLiteral("vsebtn_mouseup"),
                    QStringLiteral("index"), QString::number(Index));
      return;
  }
  if (!releasedOnButton(Button, X, Y, f.VSEBtn(Index))) return;
  if (Index == 1) {
    if (f.Lab0 == 4 || f.Lab12 == 0 || f.Lab12 == 4) f.blnUnlock = false;
    unloadM000F();
  } else if (Index == 2 || Index == 3) {
    switchPage(f, Index);
  }
}

}  // namespace vqm
