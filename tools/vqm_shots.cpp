// vqm-shots OUTDIR OPERATION [SOURCE]: starts the tool for an operation (with the maintenance
// source folder) as the suite starts it for an ordinary start, offscreen, and saves a picture of
// each page of the main window (and, for the その他 operation, of each of its choices) as PNG files
// in OUTDIR, with the windows a user opens from it: the information window of the first row, the
// print window and its preview of the details grid, for the unit-price revision the settings
// window, and on the log page the date-range window and its calendar. The README's pictures are
// made with it (scripts/screenshots); like the tool, it takes its program folder from where its
// executable lies and the installation from the environment.

#include "common/state.h"
#include "runcontrol/m000btn.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000mnu.h"
#include "screens/m012f.h"
#include "screens/p900f.h"
#include "screens/p901f.h"
#include "startup/main.h"
#include "syssettings/m002.h"
#include "syssettings/m002f.h"
#include "ui/sheet.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QTextStream>

#include <cstdio>

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool save(QWidget& window, const QString& path) {
  settle();
  const bool saved = window.grab().save(path);
  if (!saved) std::fprintf(stderr, "vqm-shots: cannot write %s\n", qPrintable(path));
  return saved;
}

// The page buttons switch to a page and back again.
void pageButton(int index) { vqm::VSEBtn_MouseUp(index, 1, 0, 0, 0); }

// Every modal window that the tool opens is pictured under the next name and closed; a window
// that opens another (the print window its preview, the range window its calendar) is
// pictured before, and the other after it.
class Windows {
 public:
  explicit Windows(QString base) : base_(std::move(base)) {
    vqm::g().boxes.setDialogResponder([this](QDialog& d) { return shoot(d); });
  }

  void expect(const QStringList& names) { names_ = names; }
  bool ok() const { return ok_; }

 private:
  int shoot(QDialog& d) {
    d.show();
    d.activateWindow();
    const QString name = names_.isEmpty() ? QStringLiteral("window") : names_.takeFirst();
    ok_ = save(d, base_ + QLatin1Char('-') + name + QStringLiteral(".png")) && ok_;
    if (auto* print = dynamic_cast<vqm::P900F*>(&d)) {
      print->VSEBtn_MouseUp(1, 1, 0, 0, 0);  // the preview
    } else if (auto* range = dynamic_cast<vqm::M012F*>(&d)) {
      range->ImDate_DropDown(0);
    }
    d.hide();
    return QDialog::Rejected;
  }

  QString base_;
  QStringList names_;
  bool ok_ = true;
};

// The details grid's first row is the one the windows look at.
void firstRow(int grid) {
  ui::Sheet& sheet = vqm::g().panel.SS(grid);
  sheet.setActiveCell(1, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3 && args.size() != 4) {
    std::fprintf(stderr, "usage: vqm-shots OUTDIR OPERATION|log [SOURCE]\n");
    return 2;
  }
  const QDir out(args[1]);
  const QString op = args[2];
  // The log's pictures are taken from the differential update's window.
  const bool logOnly = op == QLatin1String("log");
  const QString start = logOnly ? QStringLiteral("0") : op;
  const vqm::MainResult result =
      vqm::Main(args.size() == 4 ? start + QLatin1Char(' ') + args[3] : start);
  vqm::M000F* window = vqm::mainWindow();
  if (result.endProcess || !window) {
    std::fprintf(stderr, "vqm-shots: the main window of operation %s was not shown\n",
                 qPrintable(start));
    vqm::resetProcessState();
    return 1;
  }
  window->resize(window->sizeHint().expandedTo(window->size()));
  bool ok = true;
  const QString base = out.filePath(QStringLiteral("m000f-%1").arg(op));
  Windows windows(base);
  if (logOnly) {
    pageButton(3);
    ok = save(*window, base + QStringLiteral(".png")) && ok;
    firstRow(99);
    windows.expect({QStringLiteral("print"), QStringLiteral("preview")});
    vqm::m000mnu(300, 10);
    windows.expect({QStringLiteral("range"), QStringLiteral("calendar")});
    pageButton(32);
    pageButton(3);
    vqm::resetProcessState();
    return ok && windows.ok() ? 0 : 1;
  }
  if (op == QLatin1String("3")) {
    for (int i = 30; i <= 34; ++i) {
      window->Option(i).click();
      ok = save(*window, base + QStringLiteral("-%1.png").arg(i)) && ok;
    }
  } else {
    ok = save(*window, base + QStringLiteral(".png")) && ok;
  }
  pageButton(2);
  ok = save(*window, base + QStringLiteral("-details.png")) && ok;
  if (op == QLatin1String("0") && vqm::g().panel.SS(0).MaxRows() > 1) {
    firstRow(0);
    windows.expect({QStringLiteral("information")});
    pageButton(21);
    windows.expect({QStringLiteral("print"), QStringLiteral("preview")});
    vqm::m000mnu(300, 10);
  }
  if (op == QLatin1String("3") && vqm::g().panel.SS(34).MaxRows() > 1) {
    // The update information of the standard data file (the last choice shown).
    firstRow(34);
    windows.expect({QStringLiteral("information")});
    pageButton(21);
  }
  if (op == QLatin1String("2")) {
    vqm::M002Screen screen;
    vqm::m002Get(screen);
    vqm::M002F settings(screen, window);
    settings.show();
    ok = save(settings, out.filePath(QStringLiteral("m002f.png"))) && ok;
  }
  pageButton(2);
  pageButton(3);
  ok = save(*window, base + QStringLiteral("-log.png")) && ok;
  pageButton(3);
  vqm::resetProcessState();
  return ok && windows.ok() ? 0 : 1;
}
