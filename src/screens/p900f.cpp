/*
 * Sheet-print dialog. build lays out radio groups, check boxes, margin and page boxes, job texts
 * and five buttons, and VSEBtn_MouseUp routes a release on each button to print, preview, cancel,
 * export or printer choice. SSPrintSet copies the choices into SSPrint, converting margins to
 * twips; print and preview both call it first, so SSPrint follows the controls as they stand at
 * that moment. Preview opens P901F and prints only when that window's Cancel was cleared. Export
 * asks for a file, checks its extension and folder, then writes the sheet SS as a workbook or
 * HTML.
 */
#include "screens/p900f.h"

#include "common/pathutil.h"
#include "common/placement.h"
#include "common/state.h"
#include "screens/p901f.h"
#include "screens/sheetexport.h"
#include "ui/sheet.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QVBoxLayout>

#include <cmath>

namespace vqm {
namespace {

const QString kModule = QStringLiteral("vqmp900");
const QString kSection = QStringLiteral("P900");
// Twips per unit: margins leave SSPrintSet in twips, 1440 an inch and 567 a centimetre.
constexpr float kTwipsPerInch = 1440;
constexpr float kTwipsPerCm = 567;

// Beeps, then shows the text in an exclamation box titled 確認; the export reports its refusals and
// its result this way.
void exportBox(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbExclamation, QStringLiteral("確認"));
}

// The printer as the user chose it: its name, or the file a PDF goes to.
QString printerLabel(const QPrinter& printer) {
  return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

// The reason follows after two carriage returns, e.g. the format's typeText for a wrong extension.
QString refusedFile(const QString& reason) {
  return QStringLiteral("このﾌｧｲﾙは選択できません。\r\r") + reason;
}

// What the export asks for each choice of format.
struct ExportKind {
  QString ext;  // lower case, with the dot
  QString filter;
  QString typeText;
};

// Indexed by the checked Option button: 0 the workbook, 1 HTML; exportSheet writes with the same
// index.
const ExportKind kExportKinds[] = {
    {QStringLiteral(".xls"), QStringLiteral("データ ファイル (*.xls)|*.xls"),
     QStringLiteral("選択できるﾌｧｲﾙの種類は Excel (XLS) ﾌｧｲﾙです。")},
    {QStringLiteral(".htm"), QStringLiteral("データ ファイル (*.htm)|*.htm"),
     QStringLiteral("選択できるﾌｧｲﾙの種類は HTML (HTM) ﾌｧｲﾙです。")},
};

// caseNo tells the call sites apart: 3 when optindex is negative before the file dialog, 4 after a
// file was chosen without a format.
void warnOption(int caseNo, int value) {
  msgwarnSelect(kModule, caseNo, QStringLiteral("vsebtn_mouseup"),
                QStringLiteral("optv(me.option)"), QString::number(value));
}

}  // namespace

double convertMargin(double value, float factor) {
  return std::floor(value * double(factor) * 100 + 0.5) / 100;
}

P900F::P900F(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fileDialog_(g().boxes) {
  setWindowTitle(QStringLiteral("シート印刷"));
  // Designed at 10875 x 7455 twips.
  resize(10875 / 15, 7455 / 15);
  build();
  // Loaded: nothing printed yet, the page boxes off.
  Cancel = true;
  // build checks PrintType[0] before connecting toggled, so pageRangeSwitched never ran; the page
  // boxes are disabled here instead.
  txtPageStart.setEnabled(false);
  txtPageEnd.setEnabled(false);
}

// Pointers into consecutive array elements for optindex, so first must start a std::array holding
// at least count buttons.
OptionArray P900F::options(QRadioButton* first, int count) const {
  OptionArray out;
  for (int i = 0; i < count; ++i) out[i] = first + i;
  return out;
}

void P900F::build() {
  // captions must have at least as many entries as the group has buttons.
  const auto radios = [](auto& group, const QStringList& captions, QBoxLayout* box) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      group[i].setText(captions[int(i)]);
      box->addWidget(&group[i]);
    }
  };
  const auto frame = [this](const QString& caption, QLayout* inner) {
    auto* box = new QGroupBox(caption, this);
    box->setLayout(inner);
    return box;
  };

  auto* typeBox = new QVBoxLayout;
  radios(PrintType,
         {QStringLiteral("すべて"), QStringLiteral("選択されているｾﾙ/ｾﾙﾌﾞﾛｯｸ"),
          QStringLiteral("現在のﾍﾟｰｼﾞ"), QStringLiteral("ﾍﾟｰｼﾞ指定")},
         typeBox);
  auto* pages = new QHBoxLayout;
  // Page numbers accept any value within ±99999, with no step arrows; they reach SSPrint only for
  // a page-range print.
  for (QSpinBox* box : {&txtPageStart, &txtPageEnd}) {
    box->setRange(-99999, 99999);
    box->setValue(0);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    pages->addWidget(box);
  }
  typeBox->addLayout(pages);
  PrintType[0].setChecked(true);

  auto* orderBox = new QVBoxLayout;
  radios(PageOrder,
         {QStringLiteral("自動"), QStringLiteral("上から下へ"), QStringLiteral("左から右へ")},
         orderBox);
  PageOrder[0].setChecked(true);

  auto* formatBox = new QVBoxLayout;
  const std::pair<QCheckBox*, const char*> checks[] = {{&PrintUseDataMax, "ﾃﾞｰﾀを含んだｾﾙのみ"},
                                                       {&PrintColHeaders, "列ﾀｲﾄﾙの印刷"},
                                                       {&PrintRowHeaders, "行ﾀｲﾄﾙの印刷"},
                                                       {&PrintGrid, "ｸﾞﾘｯﾄﾞ線の印刷"},
                                                       {&PrintBorder, "ﾎﾞｰﾀﾞｰの印刷"},
                                                       {&PrintShadows, "列、行ﾀｲﾄﾙの網掛けの印刷"},
                                                       {&PrintColor, "ｶﾗｰの印刷"}};
  for (const auto& [box, caption] : checks) {
    box->setText(QString::fromUtf8(caption));
    // Every format option starts checked except colour printing.
    box->setChecked(box != &PrintColor);
    formatBox->addWidget(box);
  }

  auto* marginBox = new QGridLayout;
  // Order matches margins(): top, bottom, left, right, in inches, since PrintTani[0] starts
  // checked.
  const double defaults[] = {1.00, 0.00, 1.00, 0.00};
  const char* labels[] = {"上", "下", "左", "右"};
  for (int i = 0; i < 4; ++i) {
    QDoubleSpinBox* box = margins()[std::size_t(i)];
    box->setRange(-99999, 99999);
    box->setDecimals(2);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setValue(defaults[i]);
    // Row i / 2, column pair (i % 2) * 2: top and bottom share row 0, left and right row 1, each
    // label before its box.
    marginBox->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i / 2, (i % 2) * 2);
    marginBox->addWidget(box, i / 2, (i % 2) * 2 + 1);
  }
  auto* unitBox = new QHBoxLayout;
  radios(PrintTani, {QStringLiteral("ｲﾝﾁ"), QStringLiteral("ｾﾝﾁﾒｰﾄﾙ")}, unitBox);
  PrintTani[0].setChecked(true);

  auto* jobBox = new QGridLayout;
  const std::pair<QLineEdit*, const char*> jobs[] = {{&PrintJobName, "ジョブ名"},
                                                     {&PrintHeader, "ヘッダー"},
                                                     {&PrintFooter, "フッター"},
                                                     {&PrintStopMsg, "中止メッセージ"}};
  int line = 0;
  for (const auto& [edit, caption] : jobs) {
    jobBox->addWidget(new QLabel(QString::fromUtf8(caption), this), line, 0);
    jobBox->addWidget(edit, line++, 1);
  }

  auto* exportBox = new QVBoxLayout;
  radios(Option, {QStringLiteral("Excel　ﾜｰｸｼｰﾄ (XLS)"), QStringLiteral("HTML ﾌｧｲﾙ (HTM)")},
         exportBox);
  Option[0].setChecked(true);

  auto* buttonBox = new QVBoxLayout;
  const QStringList captions = {QStringLiteral("印刷"), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"),
                                QStringLiteral("ｷｬﾝｾﾙ"), QStringLiteral("ｴｸｽﾎﾟｰﾄ"),
                                QStringLiteral("ﾌﾟﾘﾝﾀｰ")};
  // Button indexes 0 to 4 here are the cases of VSEBtn_MouseUp.
  for (int i = 0; i < 5; ++i) {
    VSEBtn(i).setCaption(captions[i]);
    VSEBtn(i).onMouseUp = [this, i](int button, int shift, int x, int y) {
      VSEBtn_MouseUp(i, button, shift, x, y);
    };
    buttonBox->addWidget(&VSEBtn(i));
  }
  buttonBox->addStretch();

  auto* leftColumn = new QVBoxLayout;
  leftColumn->addWidget(frame(QStringLiteral("印刷範囲"), typeBox));
  leftColumn->addWidget(frame(QStringLiteral("ﾍﾟｰｼﾞ順"), orderBox));
  leftColumn->addWidget(frame(QStringLiteral("ｼｰﾄのｴｸｽﾎﾟｰﾄ"), exportBox));
  auto* middleColumn = new QVBoxLayout;
  middleColumn->addWidget(frame(QStringLiteral("印刷時のｼｰﾄの書式"), formatBox));
  middleColumn->addWidget(frame(QStringLiteral("ﾍﾟｰｼﾞの余白"), marginBox));
  middleColumn->addWidget(frame(QStringLiteral("単位"), unitBox));
  auto* columns = new QHBoxLayout;
  columns->addLayout(leftColumn);
  columns->addLayout(middleColumn);
  columns->addLayout(buttonBox);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(columns);
  outer->addWidget(frame(QStringLiteral("印刷ジョブ"), jobBox));
  captionhide(*this);

  // Signals are connected only after the defaults are set, so the initial setChecked calls neither
  // toggle the page boxes nor convert the default margins.
  for (int i = 0; i < 4; ++i) {
    connect(&PrintType[std::size_t(i)], &QRadioButton::toggled, this, [this](bool on) {
      if (on) pageRangeSwitched();
    });
  }
  for (int i = 0; i < 2; ++i) {
    // toggled also fires for the button turned off; only the one turned on converts, so each unit
    // switch converts once.
    connect(&PrintTani[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) unitClicked(i);
    });
  }
}

std::array<QDoubleSpinBox*, 4> P900F::margins() {
  return {&PrintMarginTop, &PrintMarginBottom, &PrintMarginLeft, &PrintMarginRight};
}

void P900F::pageRangeSwitched() {
  // Page boxes are enabled only for ﾍﾟｰｼﾞ指定, the fourth print type.
  const bool range = PrintType[3].isChecked();
  txtPageStart.setEnabled(range);
  txtPageEnd.setEnabled(range);
}

void P900F::unitClicked(int index) {
  // Index 0 is inches, so centimetre values are multiplied by 567/1440; index 1 multiplies inch
  // values by 1440/567. A round trip of 1.00 in → 2.54 cm → 1.00 in gives back the same value
  // after rounding (2.54 × 0.39375 = 1.000125).
  const float factor = index == 0 ? 567.0f / 1440.0f : 1440.0f / 567.0f;
  for (QDoubleSpinBox* box : margins()) box->setValue(convertMargin(box->value(), factor));
}

ui::GridBlock P900F::printBlock() const {
  const ui::Sheet& ss = *SS;
  // In row and single modes the block spans every column of the active row. In multi and extended
  // modes it spans every column from the first to the last selected row, with any unselected rows
  // between them included. Other modes use the sheet's selection block.
  switch (ss.operationMode()) {
    case ui::OperationRow:
    case ui::OperationSingle:
      return {1, ss.ActiveRow(), ss.MaxCols(), ss.ActiveRow()};
    case ui::OperationMulti:
    case ui::OperationExtended: {
      const int first = ss.nextSelectedRow(0);
      int last = first;
      // nextSelectedRow returns -1 after the last selected row; last keeps the final row the loop
      // reached.
      for (int row = first; row != -1; row = ss.nextSelectedRow(row)) last = row;
      return {1, first, ss.MaxCols(), last};
    }
    default:
      return ss.selectionBlock();
  }
}

void P900F::SSPrintSet() {
  SheetPrintSettings& s = SSPrint;
  const int type = optindex(options(PrintType.data(), 4));
  // A negative optindex falls back to printing everything.
  s.type = type < 0 ? PrintAll : type;
  // Page numbers and the block are written only for their own print type; for other types SSPrint
  // keeps the values it already held.
  if (s.type == PrintPageRange) {
    s.pageStart = txtPageStart.value();
    s.pageEnd = txtPageEnd.value();
  }
  if (s.type == PrintCellRange && SS != nullptr) s.block = printBlock();
  // Margins are stored in twips: 1.00 in becomes 1440, 1.00 cm becomes 567.
  const float factor = PrintTani[1].isChecked() ? kTwipsPerCm : kTwipsPerInch;
  s.marginTop = convertMargin(PrintMarginTop.value(), factor);
  s.marginBottom = convertMargin(PrintMarginBottom.value(), factor);
  s.marginLeft = convertMargin(PrintMarginLeft.value(), factor);
  s.marginRight = convertMargin(PrintMarginRight.value(), factor);
  // A negative page-order index becomes 0, the first order.
  s.pageOrder = std::max(0, optindex(options(PageOrder.data(), 3)));
  s.useDataMax = PrintUseDataMax.isChecked();
  s.colHeaders = PrintColHeaders.isChecked();
  s.rowHeaders = PrintRowHeaders.isChecked();
  s.gridLines = PrintGrid.isChecked();
  s.border = PrintBorder.isChecked();
  s.shadows = PrintShadows.isChecked();
  s.color = PrintColor.isChecked();
  s.jobName = PrintJobName.text();
  s.header = PrintHeader.text();
  s.footer = PrintFooter.text();
  s.abortMessage = PrintStopMsg.text();
}

void P900F::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  if (Index < 0 || Index > 4) {
    msgwarnSelect(kModule, 5, QStringLiteral("vsebtn_mouseup"), QStringLiteral("index"),
                  QString::number(Index));
    return;
  }
  // The action runs only when releasedOnButton accepts the release over this button.
  if (!releasedOnButton(Button, X, Y, VSEBtn(Index))) return;
  switch (Index) {
    case 0:
      print();
      break;
    case 1:
      preview();
      break;
    case 2:
      // Cancel stays true, so the caller sees no print.
      reject();
      break;
    case 3:
      exportSheet();
      break;
    default:
      choosePrinter();
  }
}

void P900F::print() {
  SSPrintSet();
  // With no sheet nothing is printed, yet the window still closes as printed.
  if (SS != nullptr && !printSheet(printer_, *SS, SSPrint)) {
    // A print that never reached the printer is no print: the window stays for another try.
    g().boxes.beep();
    g().boxes.show(QStringLiteral("ﾌﾟﾘﾝﾀｰ [") + printerLabel(printer_) +
                       QStringLiteral("] に印刷できませんでした。"),
                   ui::vbOKOnly | ui::vbCritical, QStringLiteral("確認"));
    return;
  }
  // Cancel is cleared only here.
  Cancel = false;
  accept();
}

void P900F::preview() {
  // Returns without opening a window when memoryStop(10) is true or there is no sheet.
  if (memoryStop(10) || SS == nullptr) return;
  P901F window(this);
  forml(&window, QStringLiteral("P901"));
  // The current choices go into SSPrint before bind, which copies them into the preview.
  SSPrintSet();
  window.bind(*SS, SSPrint, paperOf(printer_));
  g().boxes.exec(window);
  // Printing from the preview runs print(), which reads the controls again and closes this window
  // when it succeeds.
  if (!window.Cancel) print();
}

void P900F::exportSheet() {
  const int option = optindex(options(Option.data(), 2));
  ui::BrowseRequest request;
  request.kind = ui::BrowseRequest::OpenFile;
  // Without a checked format the dialog still opens, with no title or filter, after warning case
  // 3.
  if (option >= 0) {
    request.title = Option[std::size_t(option)].text() + QStringLiteral("の ｴｸｽﾎﾟｰﾄ");
    request.filter = kExportKinds[option].filter;
  } else {
    warnOption(3, option);
  }
  request.folder = programParentFolder();
  const QStringList chosen = fileDialog_.show(this, request);
  if (chosen.isEmpty()) return;
  // The format decides the extension and the writer, so a file chosen without one is dropped after
  // warning case 4.
  if (option < 0) {
    warnOption(4, option);
    return;
  }
  const ExportKind& kind = kExportKinds[option];
  const QString appPath = g().strAppPath;
  QString name = chosen.front();
  // A name typed without an extension takes the format's, as the file dialog gave it.
  if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('.'))) name += kind.ext;
  // The name is written as given; only the checks ignore case.
  const QString lower = name.toLower();
  // For the workbook, "report" becomes report.xls and passes, and Report.XLS passes as typed.
  // "report." keeps its trailing dot and is refused, as is report.txt.
  if (!lower.endsWith(kind.ext)) {
    exportBox(refusedFile(kind.typeText));
    return;
  }
  // Any path containing the application path, compared without case, is refused.
  if (!appPath.isEmpty() && lower.contains(appPath.toLower())) {
    exportBox(
        refusedFile(QStringLiteral("選択できるﾌｫﾙﾀﾞは ") + appPath + QStringLiteral("以外です。")));
    return;
  }
  // Index 0 writes a workbook with the sheet name Sheet; index 1 writes HTML.
  const bool written =
      option == 0 ? exportWorkbook(*SS, name, QStringLiteral("Sheet")) : exportHtml(*SS, name);
  exportBox(written ? QStringLiteral("シートをエクスポートしました。")
                    : QStringLiteral("シートの保存が失敗しました。"));
}

void P900F::choosePrinter() {
  // The dialog opens showing one copy each time, whatever was chosen before.
  printer_.setCopyCount(1);
  QPrintDialog dialog(&printer_, this);
  // Only the printer is chosen here; print to file, selection, page range and current page are
  // switched off, because the range comes from this window.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // Accepting the dialog sets the chosen printer into printer_.
  g().boxes.exec(dialog);
}

void P900F::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The minimum size is applied again after each resize.
  formminsize(this, 6000, 8000);
}

void P900F::done(int result) {
  // formu runs with the section P900 on each path that ends in done, before the dialog finishes.
  formu(this, kSection);
  QDialog::done(result);
}

}  // namespace vqm
