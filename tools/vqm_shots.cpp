// vqm-shots OUTDIR OPERATION [SOURCE]: starts the tool for an operation (with the maintenance
// source folder) as the suite starts it for an ordinary start, offscreen, and saves a picture of
// each page of the main window (and, for the その他 operation, of each of its choices) as PNG files
// in OUTDIR. The README's pictures are made with it (scripts/screenshots); like the tool, it takes
// its program folder from where its executable lies and the installation from the environment.

#include "common/state.h"
#include "runcontrol/m000btn.h"
#include "runcontrol/m000f.h"
#include "startup/main.h"

#include <QApplication>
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

bool save(vqm::M000F& window, const QString& path) {
  settle();
  const bool saved = window.grab().save(path);
  if (!saved) std::fprintf(stderr, "vqm-shots: cannot write %s\n", qPrintable(path));
  return saved;
}

// The page buttons switch to a page and back again.
void pageButton(int index) { vqm::VSEBtn_MouseUp(index, 1, 0, 0, 0); }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3 && args.size() != 4) {
    std::fprintf(stderr, "usage: vqm-shots OUTDIR OPERATION [SOURCE]\n");
    return 2;
  }
  const QDir out(args[1]);
  const QString op = args[2];
  const vqm::MainResult result = vqm::Main(args.size() == 4 ? op + QLatin1Char(' ') + args[3] : op);
  vqm::M000F* window = vqm::mainWindow();
  if (result.endProcess || !window) {
    std::fprintf(stderr, "vqm-shots: the main window of operation %s was not shown\n",
                 qPrintable(op));
    vqm::resetProcessState();
    return 1;
  }
  window->resize(window->sizeHint().expandedTo(window->size()));
  bool ok = true;
  const QString base = out.filePath(QStringLiteral("m000f-%1").arg(op));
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
  pageButton(2);
  pageButton(3);
  ok = save(*window, base + QStringLiteral("-log.png")) && ok;
  pageButton(3);
  vqm::resetProcessState();
  return ok ? 0 : 1;
}
