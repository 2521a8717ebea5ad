#pragma once

// The main window "ﾒﾝﾃﾅﾝｽ": loaded once by the start-up, filled for the operation by the
// set-up, shown for interactive use and, hidden, the store of a run's parameters.

#include <QString>
#include <QWidget>

namespace vqm {

class M000F : public QWidget {
  Q_OBJECT

 public:
  explicit M000F(QWidget* parent = nullptr);
  ~M000F() override;

  // Public members, as the other routines read and write them.
  int Lab0 = 0;     // operation selector
  int Lab7 = 0;     // 1 once operation 4 made its backup
  qint32 Lab10 = 0; // first file-grid row of an unattended resume
  int Lab12 = 0;    // start mode 0 to 4
  bool blnUnlock = false;
  // Lab8 (the run number) lives in the process state: g().Lab8.
};

// The loaded main window, or nullptr before it is loaded.
M000F* mainWindow();
// Loads the main window (its load handler runs) and keeps it in the process state.
M000F& loadM000F();
// Unloads it by code (its unload handler runs: placement, lock row, databases).
void unloadM000F();

}  // namespace vqm
