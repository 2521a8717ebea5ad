#pragma once

// The sheet-print window "シート印刷": print range, page order, sheet format, margins and their
// unit, job texts and the export format for the sheet it is given (SS). It prints the sheet,
// previews it (P901F), exports it to a workbook or a web page, or lets the user choose the
// printer. SSPrintSet applies the window's choices to the sheet's print settings.

#include "common/forms.h"
#include "common/vsebutton.h"
#include "screens/sheetprint.h"
#include "ui/commondialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>

#include <array>

namespace ui {
class Sheet;
}

namespace vqm {

class P900F : public QDialog {
 public:
  explicit P900F(QWidget* parent = nullptr);

  ui::Sheet* SS = nullptr;  // the sheet to print; not owned
  bool Cancel = true;       // false only after a print

  // The sheet's print settings, as the last SSPrintSet left them.
  SheetPrintSettings SSPrint;
  void SSPrintSet();

  // Where prints go: the default printer until the user chooses another.
  QPrinter& printer() { return printer_; }
  // The file dialog of the export, which tests script.
  ui::CommonDialog& CommonDialog() { return fileDialog_; }

  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);
  VseButton& VSEBtn(int index) { return buttons_.at(static_cast<std::size_t>(index)); }

  std::array<QRadioButton, 4> PrintType;
  QSpinBox txtPageStart;
  QSpinBox txtPageEnd;
  std::array<QRadioButton, 3> PageOrder;
  QCheckBox PrintUseDataMax;
  QCheckBox PrintColHeaders;
  QCheckBox PrintRowHeaders;
  QCheckBox PrintGrid;
  QCheckBox PrintBorder;
  QCheckBox PrintShadows;
  QCheckBox PrintColor;
  QDoubleSpinBox PrintMarginTop;
  QDoubleSpinBox PrintMarginBottom;
  QDoubleSpinBox PrintMarginLeft;
  QDoubleSpinBox PrintMarginRight;
  std::array<QRadioButton, 2> PrintTani;
  QLineEdit PrintJobName;
  QLineEdit PrintHeader;
  QLineEdit PrintFooter;
  QLineEdit PrintStopMsg;
  std::array<QRadioButton, 2> Option;

  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void print();
  void preview();
  void exportSheet();
  void choosePrinter();
  void unitClicked(int index);
  void pageRangeSwitched();
  std::array<QDoubleSpinBox*, 4> margins();
  ui::GridBlock printBlock() const;
  OptionArray options(QRadioButton* first, int count) const;

  std::array<VseButton, 5> buttons_;
  QPrinter printer_{QPrinter::HighResolution};
  ui::CommonDialog fileDialog_;
};

// Margins typed in one unit, shown in the other: Int(value x factor x 100 + 0.5) / 100 with
// the factor held in single precision.
double convertMargin(double value, float factor);

}  // namespace vqm
