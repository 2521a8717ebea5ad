// Sheet printing, preview and export, offscreen: the print window driven by Qt Test input,
// the printed PDF read back page by page through pdftotext, the exports through readers of
// their formats.

#include "screens/p900f.h"

#include "common/registry.h"
#include "common/state.h"
#include "screens/p901f.h"
#include "screens/sheetexport.h"
#include "settings/store.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"
#include "ui/sheet.h"

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using vqm::g;
using vqm::P900F;
using vqm::P901F;

// Takes the column first and then the row, as GetText and SetText do, so cellText(2, 150) is
// "r150c2".
QString cellText(int col, int row) { return QStringLiteral("r%1c%2").arg(row).arg(col); }

// A sheet of `rows` x `cols` cells "r<row>c<col>" under the headings "列<col>".
void fill(ui::Sheet& sheet, int rows, int cols, int colTwips = ui::Sheet::kColWidth) {
  // The size is set before any text. Row 0 gets the headings, and every column gets the same width
  // in twips.
  sheet.setMaxRows(rows);
  sheet.setMaxCols(cols);
  for (int col = 1; col <= cols; ++col) {
    sheet.SetText(col, 0, QStringLiteral("列%1").arg(col));
    sheet.setColWidthTwips(col, colTwips);
    for (int row = 1; row <= rows; ++row) sheet.SetText(col, row, cellText(col, row));
  }
}

// Waits at most 30 seconds. A nonzero exit fails the test, but whatever the program wrote to
// standard output is still returned.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page of a PDF.
QStringList pdfPages(const QString& pdf) {
  // "-" sends pdftotext's text to standard output, where a form feed ends each page. The piece
  // after the last form feed is blank and is dropped, so the list holds one entry per page.
  QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"})
                          .split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// The cell texts "r<row>c<col>" of a page's text.
QStringList cellsOf(const QString& page) {
  QStringList out;
  // The word boundaries restrict matches to whole tokens. Headings such as "列1" and the row
  // numbers are therefore left out, and only cell texts count.
  static const QRegularExpression cell(QStringLiteral("\\br\\d+c\\d+\\b"));
  for (const auto& m : cell.globalMatch(page)) out << m.captured();
  return out;
}

// Where a word's box starts on its page (points), from pdftotext's bounding boxes.
QPointF wordAt(const QString& pdf, const QString& word) {
  // With -bbox, pdftotext writes each word as an element carrying its box in points. The word is
  // escaped so it matches literally; a missing word fails the test and gives (0, 0).
  const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, "-"});
  const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>") +
                              QRegularExpression::escape(word) + QStringLiteral("</word>"));
  const auto m = re.match(html);
  EXPECT_TRUE(m.hasMatch()) << word.toStdString();
  return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

class SheetPrint : public vqmtest::VqmTest {
 protected:
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  void SetUp() override {
    VqmTest::SetUp();
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
  }

  // Each call replaces the window, so a test holds only the latest one. The printer is pointed at
  // an A4 portrait PDF before show, so the print button writes a file instead of reaching a
  // device.
  P900F& open(ui::Sheet& sheet) {
    window = std::make_unique<P900F>();
    window->SS = &sheet;
    QPrinter& printer = window->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    window->show();
    return *window;
  }

  // On the indicator: a radio button takes clicks on its indicator and caption only.
  void click(QAbstractButton& button) {
    // Six pixels from the left at half height lands on the indicator.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
  }
  void press(int index) { click(window->VSEBtn(index)); }
  void setMargin(QDoubleSpinBox& box, double value) { box.setValue(value); }

  QString pdf() const { return path("out.pdf"); }
  QStringList boxTexts() const {
    QStringList out;
    for (const ui::Box& b : boxes) out << b.text;
    return out;
  }

  std::unique_ptr<P900F> window;
};

// Seven columns of 3000 twips make 21000 twips, about 14.6 inches, wider than A4 portrait, and 120
// rows run past one page down, so the print splits both ways. Orders 0 and 1 go down first; order
// 2 goes across first.
TEST_F(SheetPrint, PrintsEveryCellOnceWithHeadingsAndHeaderOnEachPageInThePageOrder) {
  ui::Sheet sheet;
  // Seven wide columns and 120 rows: more than one page across and down on A4.
  fill(sheet, 120, 7, 3000);
  struct Case {
    int order;
    bool downFirst;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.order);
    QFile::remove(pdf());
    P900F& w = open(sheet);
    w.PrintHeader.setText(QStringLiteral("ヘッダー見出し"));
    click(w.PageOrder[std::size_t(c.order)]);
    press(0);
    // A finished print clears Cancel and hides the window.
    EXPECT_FALSE(w.Cancel);
    EXPECT_FALSE(w.isVisible());

    const QStringList pages = pdfPages(pdf());
    ASSERT_GT(pages.size(), 4);
    QStringList all;
    QList<QPair<int, int>> firstCells;  // (row, col) of each page's first cell
    for (const QString& page : pages) {
      EXPECT_TRUE(page.contains(QStringLiteral("ヘッダー見出し")));
      const QStringList cells = cellsOf(page);
      ASSERT_FALSE(cells.isEmpty());
      // The first cell found on a page is its top left cell, which gives the row and column the
      // page starts at.
      const auto m = QRegularExpression(QStringLiteral("r(\\d+)c(\\d+)")).match(cells.front());
      const int row = m.captured(1).toInt();
      const int col = m.captured(2).toInt();
      firstCells.append({row, col});
      // The column headings of the page's own columns, and its row headings.
      EXPECT_TRUE(page.contains(QStringLiteral("列%1").arg(col)));
      // A row heading is its number at the start of a line followed by that row's first cell, for
      // instance "5   r5c".
      EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)\\s*%1\\s+r%1c").arg(row))
                      .match(page)
                      .hasMatch());
      all << cells;
    }
    // Every cell exactly once.
    EXPECT_EQ(all.size(), 120 * 7);
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 120 * 7);
    // The second page goes down (same columns, later rows) or across (same rows, later
    // columns).
    if (c.downFirst) {
      // Down first: page 2 is still in column 1 and starts at a later row.
      EXPECT_EQ(firstCells[1].second, 1);
      EXPECT_GT(firstCells[1].first, 1);
    } else {
      // Across first: page 2 is still in row 1 and starts at a later column.
      EXPECT_EQ(firstCells[1].first, 1);
      EXPECT_GT(firstCells[1].second, 1);
    }
  }
}

// Inches convert at 1440 twips and centimetres at 567, so 2.54 cm gives 1440.18 and 1.27 cm gives
// 720.09. The header must sit at the margins and the first cell just past the row headings.
TEST_F(SheetPrint, MarginsPlaceTheHeaderAndTheCellsOnThePaper) {
  ui::Sheet sheet;
  fill(sheet, 3, 2);
  struct Case {
    int unit;  // 0 inches, 1 centimetres
    double top, left;
    double topTwips, leftTwips;
  };
  for (const Case c : {Case{0, 1.0, 1.0, 1440, 1440}, Case{0, 0.5, 2.0, 720, 2880},
                       Case{1, 2.54, 1.27, 1440.18, 720.09}}) {
    SCOPED_TRACE(c.top);
    P900F& w = open(sheet);
    w.PrintHeader.setText(QStringLiteral("HEAD"));
    click(w.PrintTani[std::size_t(c.unit)]);
    w.PrintMarginTop.setValue(c.top);
    w.PrintMarginLeft.setValue(c.left);
    press(0);
    EXPECT_DOUBLE_EQ(w.SSPrint.marginTop, c.topTwips);
    EXPECT_DOUBLE_EQ(w.SSPrint.marginLeft, c.leftTwips);
    // 20 twips to the point.
    const QPointF head = wordAt(pdf(), QStringLiteral("HEAD"));
    // Twips divided by 20 give points, so a 1440-twip left margin puts HEAD at 72 points, within
    // one point. Its top may lie up to 6 points below the top margin.
    EXPECT_NEAR(head.x(), c.leftTwips / 20, 1.0);
    EXPECT_GE(head.y(), c.topTwips / 20);
    EXPECT_LE(head.y(), c.topTwips / 20 + 6);
    // The first cell: past the row headings (600 twips) and its padding of 2 points.
    const QPointF cell = wordAt(pdf(), QStringLiteral("r1c1"));
    // For the 1-inch case: (1440 + 600) / 20 + 2 = 104 points.
    EXPECT_NEAR(cell.x(), (c.leftTwips + 600) / 20 + 2, 1.0);
  }
}

// Two hundred rows of two columns fill at least three pages, and that count is the reference for
// the full range.
TEST_F(SheetPrint, PrintRangesPickTheirPages) {
  ui::Sheet sheet;
  fill(sheet, 200, 2);
  open(sheet);
  press(0);
  const int count = int(pdfPages(pdf()).size());
  ASSERT_GE(count, 3);

  struct Case {
    int type;
    int start, end;
    int pages;
    const char* first;
  };
  // Type 3 prints the pages from start to end: 2 to 3 gives two pages, 0 to 0 gives every page
  // starting at r1c1, and 3 to 2 gives none. Type 2 prints only the page holding the active cell.
  const Case cases[] = {
      {3, 2, 3, 2, "r"},  // pages 2 and 3
      {3, 0, 0, count, "r1c1"},
      {3, 3, 2, 0, ""},
      {2, 0, 0, 1, ""},  // the page of the active cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.start * 10 + c.end);
    QFile::remove(pdf());
    P900F& v = open(sheet);
    // Set after open and before the print, so the page chosen for type 2 is the one with r150c2.
    sheet.setActiveCell(2, 150);
    click(v.PrintType[std::size_t(c.type)]);
    // The page boxes are enabled only for type 3.
    EXPECT_EQ(v.txtPageStart.isEnabled(), c.type == 3);
    v.txtPageStart.setValue(c.start);
    v.txtPageEnd.setValue(c.end);
    press(0);
    if (c.pages == 0) {
      // A reversed range prints nothing, so no PDF is written at all.
      EXPECT_FALSE(QFile::exists(pdf()));
      continue;
    }
    const QStringList pages = pdfPages(pdf());
    EXPECT_EQ(int(pages.size()), c.pages);
    if (c.type == 2) {
      EXPECT_TRUE(cellsOf(pages.value(0)).contains(QStringLiteral("r150c2")));
    }
    if (c.pages > 0 && QString(c.first) == QLatin1String("r1c1")) {
      EXPECT_EQ(cellsOf(pages.front()).front(), QStringLiteral("r1c1"));
    }
  }
  // Pages 2 and 3 start where the whole print's page 2 starts.
  QFile::remove(pdf());
  open(sheet);
  press(0);
  // Page 2 of the full print shows where a range starting at page 2 must begin, so the range keeps
  // the full print's page breaks.
  const QString secondFirst = cellsOf(pdfPages(pdf())[1]).front();
  QFile::remove(pdf());
  P900F& r = open(sheet);
  click(r.PrintType[3]);
  r.txtPageStart.setValue(2);
  r.txtPageEnd.setValue(3);
  press(0);
  EXPECT_EQ(cellsOf(pdfPages(pdf()).front()).front(), secondFirst);
}

// In extended mode with rows 3 and 7 selected, the block runs from the first to the last selected
// row over all columns. That is rows 3 to 7 by 3 columns, 15 cells from r3c1 to r7c3, including
// the unselected rows 4 to 6.
TEST_F(SheetPrint, SelectedCellsPrintTheSelectionBlockByOperationMode) {
  ui::Sheet sheet;
  fill(sheet, 10, 3);
  struct Case {
    int mode;
    ui::GridBlock block;
  };
  sheet.setOperationMode(ui::OperationExtended);
  sheet.setActiveCell(2, 3);
  sheet.setRowSelected(3, true);
  sheet.setRowSelected(7, true);
  P900F& w = open(sheet);
  click(w.PrintType[1]);
  press(0);
  EXPECT_EQ(w.SSPrint.block.row, 3);
  EXPECT_EQ(w.SSPrint.block.row2, 7);
  EXPECT_EQ(w.SSPrint.block.col, 1);
  EXPECT_EQ(w.SSPrint.block.col2, 3);
  const QStringList cells = cellsOf(pdfPages(pdf()).join(QString()));
  EXPECT_EQ(cells.size(), 5 * 3);
  EXPECT_EQ(cells.front(), QStringLiteral("r3c1"));
  EXPECT_EQ(cells.back(), QStringLiteral("r7c3"));

  // No row selected: every row.
  sheet.clearSelection();
  P900F& none = open(sheet);
  click(none.PrintType[1]);
  // SSPrintSet computes the print settings without printing. Row bounds of -1 mean every row.
  none.SSPrintSet();
  EXPECT_EQ(none.SSPrint.block.row, -1);
  EXPECT_EQ(none.SSPrint.block.row2, -1);

  // Normal mode: the selection block.
  ui::Sheet plain;
  fill(plain, 10, 3);
  plain.setActiveCell(2, 4);
  P900F& n = open(plain);
  click(n.PrintType[1]);
  n.SSPrintSet();
  // In normal mode the block is the sheet's own selection block.
  const ui::GridBlock expected = plain.selectionBlock();
  EXPECT_EQ(n.SSPrint.block.col, expected.col);
  EXPECT_EQ(n.SSPrint.block.row, expected.row);
  EXPECT_EQ(n.SSPrint.block.row2, expected.row2);
}

// 0.5 inch is 720 twips. Switching to centimetres multiplies the shown value by 2.54, giving 1.27,
// which converts at 567 to 720.09. Switching back divides, so the earlier inch values return
// exactly.
TEST_F(SheetPrint, TheUnitSwitchConvertsTheMarginsBackAndForth) {
  ui::Sheet sheet;
  P900F& w = open(sheet);
  for (QDoubleSpinBox* box :
       {&w.PrintMarginTop, &w.PrintMarginBottom, &w.PrintMarginLeft, &w.PrintMarginRight}) {
    box->setValue(0.5);
  }
  w.SSPrintSet();
  EXPECT_DOUBLE_EQ(w.SSPrint.marginRight, 720);
  click(w.PrintTani[1]);
  EXPECT_DOUBLE_EQ(w.PrintMarginBottom.value(), 1.27);
  w.SSPrintSet();
  EXPECT_DOUBLE_EQ(w.SSPrint.marginBottom, 720.09);
  click(w.PrintTani[0]);
  EXPECT_DOUBLE_EQ(w.PrintMarginBottom.value(), 0.5);
  w.PrintMarginTop.setValue(1);
  click(w.PrintTani[1]);
  EXPECT_DOUBLE_EQ(w.PrintMarginTop.value(), 2.54);
  w.SSPrintSet();
  EXPECT_DOUBLE_EQ(w.SSPrint.marginTop, 1440.18);
  click(w.PrintTani[0]);
  EXPECT_DOUBLE_EQ(w.PrintMarginTop.value(), 1.0);
}

TEST_F(SheetPrint, LoadsWithItsDefaultsAndCancelLeavesCancelSet) {
  ui::Sheet sheet;
  P900F& w = open(sheet);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("シート印刷"));
  EXPECT_TRUE(w.PrintType[0].isChecked());
  EXPECT_FALSE(w.txtPageStart.isEnabled());
  EXPECT_TRUE(w.PrintUseDataMax.isChecked());
  EXPECT_FALSE(w.PrintColor.isChecked());
  EXPECT_EQ(w.Option[0].text(), QStringLiteral("Excel　ﾜｰｸｼｰﾄ (XLS)"));
  EXPECT_DOUBLE_EQ(w.PrintMarginTop.value(), 1.0);
  EXPECT_DOUBLE_EQ(w.PrintMarginBottom.value(), 0.0);
  // Released outside the button: nothing.
  QTest::mousePress(&w.VSEBtn(2), Qt::LeftButton);
  QTest::mouseRelease(&w.VSEBtn(2), Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_TRUE(w.isVisible());
  // Index 7 has no button action and gives a box naming it.
  w.VSEBtn_MouseUp(7, 1, 0, 0, 0);
  EXPECT_EQ(boxTexts(), QStringList(QStringLiteral(
                            "予期しない select 文です。[vqmp900] 5 (vsebtn_mouseup) index = 7")));
  // Button 2 cancels: the window hides, Cancel stays set and no PDF appears.
  press(2);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.Cancel);
  EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(SheetPrint, PreviewCancelKeepsTheWindowOpenAndItsPrintPrintsOnceAndCloses) {
  ui::Sheet sheet;
  fill(sheet, 100, 2);
  int previews = 0;
  int previewPages = 0;
  int answer = 1;  // the preview's button
  // Every dialog opened here is taken to be the preview. Its page count is kept, Cancel must
  // already be set when it opens, and button answer is clicked.
  g().boxes.setDialogResponder([&](QDialog& d) {
    auto& preview = dynamic_cast<P901F&>(d);
    ++previews;
    previewPages = preview.SSP.pageCount();
    EXPECT_TRUE(preview.Cancel);
    preview.show();
    QTest::mouseClick(&preview.VSEBtn(answer), Qt::LeftButton);
    return preview.result();
  });
  P900F& w = open(sheet);
  // Preview button 1 goes back: the print window stays, Cancel stays set and nothing is printed.
  press(1);
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Cancel);
  EXPECT_FALSE(QFile::exists(pdf()));

  answer = 0;
  // Preview button 0 prints: the print window closes with Cancel cleared, and the PDF has as many
  // pages as the preview counted.
  press(1);
  EXPECT_EQ(previews, 2);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Cancel);
  // The preview showed the pages that were printed.
  EXPECT_EQ(int(pdfPages(pdf()).size()), previewPages);
}

TEST_F(SheetPrint, APrintThatCannotReachThePrinterSaysSoAndKeepsTheWindow) {
  ui::Sheet sheet;
  fill(sheet, 3, 2);
  P900F& w = open(sheet);
  // A folder that does not exist makes the PDF unwritable. One box names the output path, and the
  // window stays with Cancel set.
  const QString nowhere = path("missing/out.pdf");
  w.printer().setOutputFileName(nowhere);
  press(0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾌﾟﾘﾝﾀｰ [" + nowhere + "] に印刷できませんでした。");
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Cancel);
}

TEST_F(SheetPrint, ThePrinterChoiceAsksForOneCopyWithoutPrintToFileAndKeepsTheWindowOpen) {
  ui::Sheet sheet;
  P900F& w = open(sheet);
  // Three copies are set before button 4 opens the printer choice, yet the dialog sees one. The
  // responder rejects it, which leaves the window open, Cancel set and no box.
  w.printer().setCopyCount(3);
  bool asked = false;
  g().boxes.setDialogResponder([&](QDialog& d) {
    auto* dialog = dynamic_cast<QPrintDialog*>(&d);
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return int(QDialog::Rejected);
    asked = true;
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_EQ(dialog->printer(), &w.printer());
    EXPECT_EQ(dialog->printer()->copyCount(), 1);
    return int(QDialog::Rejected);
  });
  press(4);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Cancel);
  EXPECT_TRUE(boxes.empty());
}

class Preview : public SheetPrint {
 protected:
  // Builds the print settings with SSPrintSet and binds them, the sheet and the printer's paper to
  // a new preview. The preview must be active so that the focus changes in enter() reach it.
  P901F& preview(ui::Sheet& sheet, int rows) {
    fill(sheet, rows, 2);
    P900F& w = open(sheet);
    w.SSPrintSet();
    shown = std::make_unique<P901F>();
    shown->bind(sheet, w.SSPrint, vqm::paperOf(w.printer()));
    shown->show();
    shown->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(shown.get()));
    return *shown;
  }

  // Types a value into a box and moves the focus on.
  void enter(QSpinBox& box, const QString& text) {
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, text);
    shown->VSEBtn(0).setFocus();
  }

  std::unique_ptr<P901F> shown;
};

// Percentage is type 2. The scale starts at logical dpi over 72, that is 100 percent, and typing
// 50 halves it only once the box loses focus. 150 is held at 100, and an empty entry still leaves
// a positive scale.
TEST_F(Preview, PercentageTakesEffectWhenTheBoxLosesTheFocusAndStaysWithin100) {
  ui::Sheet sheet;
  P901F& p = preview(sheet, 10);
  EXPECT_EQ(p.windowTitle(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
  EXPECT_FALSE(p.txtPercent.isEnabled());
  click(p.optPageType[2]);
  EXPECT_TRUE(p.txtPercent.isEnabled());
  const double actual = p.SSP.logicalDpiX() / 72.0;
  EXPECT_DOUBLE_EQ(p.SSP.scale(), actual);
  p.txtPercent.setFocus();
  p.txtPercent.selectAll();
  QTest::keyClicks(&p.txtPercent, QStringLiteral("50"));
  // Not while typing.
  EXPECT_DOUBLE_EQ(p.SSP.scale(), actual);
  p.VSEBtn(0).setFocus();
  EXPECT_DOUBLE_EQ(p.SSP.scale(), actual / 2);
  enter(p.txtPercent, QStringLiteral("150"));
  EXPECT_LE(p.txtPercent.value(), 100);
  enter(p.txtPercent, QString());
  EXPECT_GT(p.SSP.scale(), 0);
  click(p.optPageType[0]);
  EXPECT_FALSE(p.txtPercent.isEnabled());
}

// Four hundred rows give at least six pages. Type 5 with 2 down and 3 across shows three columns
// and six pages, and type 0 goes back to one page.
TEST_F(Preview, MultiplePagesShowDownTimesAcrossPages) {
  ui::Sheet sheet;
  P901F& p = preview(sheet, 400);
  ASSERT_GE(p.SSP.pageCount(), 6);
  click(p.optPageType[5]);
  EXPECT_TRUE(p.txtMultiCntV.isEnabled());
  EXPECT_FALSE(p.txtPercent.isEnabled());
  enter(p.txtMultiCntV, QStringLiteral("2"));
  enter(p.txtMultiCntH, QStringLiteral("3"));
  EXPECT_EQ(p.SSP.columns(), 3);
  EXPECT_EQ(p.SSP.pagesInView(), 6);
  click(p.optPageType[0]);
  EXPECT_EQ(p.SSP.pagesInView(), 1);
}

// Button 2 zooms in above the fitted scale, and two clicks of button 3 go below it. Index 4 gives
// a box, and neither zooming nor closing clears Cancel.
TEST_F(Preview, ZoomButtonsKeepTheWindowOpenAndOnlyPrintClearsCancel) {
  ui::Sheet sheet;
  P901F& p = preview(sheet, 10);
  const double fitted = p.SSP.scale();
  QTest::mouseClick(&p.VSEBtn(2), Qt::LeftButton);
  EXPECT_GT(p.SSP.scale(), fitted);
  QTest::mouseClick(&p.VSEBtn(3), Qt::LeftButton);
  QTest::mouseClick(&p.VSEBtn(3), Qt::LeftButton);
  EXPECT_LT(p.SSP.scale(), fitted);
  p.VSEBtn_MouseUp(4, 1, 0, 0, 0);
  EXPECT_EQ(boxTexts(), QStringList(QStringLiteral(
                            "予期しない select 文です。[vqmp901] 1 (vsebtn_mouseup) index = 4")));
  EXPECT_TRUE(p.isVisible());
  EXPECT_TRUE(p.Cancel);
  p.close();
  EXPECT_TRUE(p.Cancel);
}

class Export : public SheetPrint {
 protected:
  // Exports go below vq. The app path vq/bin gets a subfolder and a sibling, vq/bin2, that shares
  // its name as a prefix. r2c1 holds characters that HTML must escape, and r3c2 is empty.
  void SetUp() override {
    SheetPrint::SetUp();
    QDir().mkpath(path("vq/bin/sub"));
    QDir().mkpath(path("vq/bin2"));
    g().strAppPath = path("vq/bin");
    fill(sheet, 3, 2);
    sheet.SetText(1, 2, QStringLiteral("日本語 & <タグ>"));
    sheet.SetText(2, 3, QString());
    open(sheet);
    // Each file-dialog request is recorded. An empty chosen answers with no file, which is how a
    // cancelled dialog looks.
    window->CommonDialog().setResponder([this](const ui::BrowseRequest& r) {
      requests.push_back(r);
      return chosen.isEmpty() ? QStringList() : QStringList(chosen);
    });
  }

  // Returns the text of the last box the export button showed, or "" when none appeared.
  QString exported(const QString& name) {
    chosen = name.isEmpty() ? QString() : path(name);
    boxes.clear();
    press(3);
    return boxes.empty() ? QString() : boxes.back().text;
  }

  ui::Sheet sheet;
  QString chosen;
  std::vector<ui::BrowseRequest> requests;
};

const QString kDone = QStringLiteral("シートをエクスポートしました。");
const QString kFailed = QStringLiteral("シートの保存が失敗しました。");

// The app path, a folder below it and vq/bin2, which only shares the prefix, are all refused, as
// is the app path in capitals, so the folder test ignores case. Out.XLS passes the type test and
// is written with exactly that name, while a missing folder makes the save fail.
TEST_F(Export, WorkbookNamesAreCheckedWithoutCaseAndWrittenAsGiven) {
  const QString folderRefused = QStringLiteral("このﾌｧｲﾙは選択できません。\r\r選択できるﾌｫﾙﾀﾞは ") +
                                g().strAppPath + QStringLiteral("以外です。");
  const QString typeRefused =
      QStringLiteral("このﾌｧｲﾙは選択できません。\r\r選択できるﾌｧｲﾙの種類は Excel (XLS) ﾌｧｲﾙです。");
  struct Case {
    const char* name;
    QString box;
  };
  const Case cases[] = {
      {"vq/bin/a.xls", folderRefused},
      {"vq/bin/sub/a.xls", folderRefused},
      {"vq/bin2/a.xls", folderRefused},
      {"VQ/BIN/a.xls", folderRefused},
      {"vq/a.xlsx", typeRefused},
      {"vq/a.htm", typeRefused},
      {"vq/Out.XLS", kDone},
      {"missing/a.xls", kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exported(QString::fromUtf8(c.name)), c.box);
    EXPECT_EQ(boxes.back().title, QStringLiteral("確認"));
    EXPECT_EQ(boxes.back().style, ui::vbExclamation);
  }
  EXPECT_TRUE(window->isVisible());
  // Only Out.XLS exists afterwards, so a refused name writes nothing and an accepted name keeps
  // its case.
  EXPECT_FALSE(QFile::exists(path("vq/bin2/a.xls")));
  EXPECT_TRUE(QFile::exists(path("vq/Out.XLS")));
  EXPECT_FALSE(QFile::exists(path("vq/out.xls")));
  const ui::BrowseRequest& r = requests.front();
  EXPECT_EQ(r.title, QStringLiteral("Excel　ﾜｰｸｼｰﾄ (XLS)の ｴｸｽﾎﾟｰﾄ"));
  EXPECT_EQ(r.filter, QStringLiteral("データ ファイル (*.xls)|*.xls"));
  // The first request starts in the app path's parent folder, given with a trailing slash.
  EXPECT_EQ(r.folder, path("vq/"));

  // Cancelling the file dialog shows nothing.
  EXPECT_EQ(exported(QString()), QString());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(Export, TheWorkbookReadsBackInASpreadsheetReader) {
  ASSERT_EQ(exported(QStringLiteral("vq/book.xls")), kDone);
  // xls2csv reads the workbook back as quoted UTF-8 fields. Empty lines and lone form feeds are
  // dropped, and the empty r3c2 leaves no field, so row 3 reads "r3c1" alone.
  const QString csv = run(QStringLiteral("xls2csv"),
                          {QStringLiteral("-d"), QStringLiteral("utf-8"), path("vq/book.xls")});
  QStringList lines = csv.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
  lines.removeAll(QStringLiteral("\f"));
  EXPECT_EQ(lines, QStringList({"\"列1\",\"列2\"", "\"r1c1\",\"r1c2\"",
                                "\"日本語 & <タグ>\",\"r2c2\"", "\"r3c1\""}));
  QFile file(path("vq/book.xls"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The first eight bytes are compared with the fixed header a binary workbook starts with.
  EXPECT_TRUE(file.read(8).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

TEST_F(Export, TheWebPageHoldsTheGridAsATable) {
  // Option 1 switches the export to HTML: an .xls name is now refused, the dialog title and filter
  // change, and Page.HTM is written.
  click(window->Option[1]);
  EXPECT_EQ(
      exported(QStringLiteral("vq/page.xls")),
      QStringLiteral("このﾌｧｲﾙは選択できません。\r\r選択できるﾌｧｲﾙの種類は HTML (HTM) ﾌｧｲﾙです。"));
  EXPECT_EQ(requests.back().title, QStringLiteral("HTML ﾌｧｲﾙ (HTM)の ｴｸｽﾎﾟｰﾄ"));
  EXPECT_EQ(requests.back().filter, QStringLiteral("データ ファイル (*.htm)|*.htm"));
  ASSERT_EQ(exported(QStringLiteral("vq/Page.HTM")), kDone);

  // QTextDocument parses the page. The first child frame that is a table must hold the headings
  // and the three rows, 4 by 2.
  QTextDocument doc;
  doc.setHtml(vqmtest::readText(path("vq/Page.HTM")));
  QTextTable* table = nullptr;
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    table = qobject_cast<QTextTable*>(frame);
    if (table) break;
  }
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows(), 4);
  ASSERT_EQ(table->columns(), 2);
  QStringList texts;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 2; ++col) {
      const QTextTableCell cell = table->cellAt(row, col);
      QTextCursor cursor = cell.firstCursorPosition();
      // Selecting from a cell's first to its last cursor position yields the cell's text. "&" and
      // "<タグ>" therefore come back as text, not as markup, and the empty cell reads "".
      cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      texts << cursor.selectedText();
    }
  }
  EXPECT_EQ(texts,
            QStringList({"列1", "列2", "r1c1", "r1c2", "日本語 & <タグ>", "r2c2", "r3c1", ""}));
}

TEST_F(Export, AFailedExportLeavesTheEarlierFileAsItWas) {
  ASSERT_EQ(exported(QStringLiteral("vq/keep.xls")), kDone);
  const QByteArray before = [&] {
    QFile f(path("vq/keep.xls"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // Three hundred columns exceed what the workbook format holds, so the second export fails and
  // the file from the first export must stay byte for byte.
  sheet.setMaxCols(300);  // more columns than the format holds
  EXPECT_EQ(exported(QStringLiteral("vq/keep.xls")), kFailed);
  QFile f(path("vq/keep.xls"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

// The administrator exporting into a user's folder (root, under a umask that keeps files to
// their maker): a new file is the folder owner's and open to the folder's writers; a file
// replaced keeps its owner, group and mode.
TEST_F(Export, WhatTheAdministratorExportsIsLeftToTheFoldersOwner) {
  // Changing owners needs root. Owner 65534 stands for the other user, for both the folder and the
  // kept file.
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  constexpr uid_t kNobody = 65534;
  const QString folder = path("vq/user");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
  // 0775 lets the folder's group write into it. kept.xls gets owner 65534, group 0 and mode 0640,
  // so a replaced file can be told apart from a new one.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
  const QString kept = folder + "/kept.xls";
  QFile(kept).open(QIODevice::WriteOnly);
  ASSERT_EQ(::chown(QFile::encodeName(kept).constData(), kNobody, 0), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
  struct Case {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  const Case cases[] = {{"vq/user/new.xls", kNobody, kNobody, 0660},
                        {"vq/user/kept.xls", kNobody, 0, 0640}};
  struct Umask {
    mode_t kept;
    ~Umask() { ::umask(kept); }
  } const restoreMask{::umask(077)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exported(QString::fromUtf8(c.name)), kDone);
    // Masking st_mode with 07777 leaves the permission bits. A new file must belong to 65534 with
    // mode 0660, and the replaced one must keep 65534, 0 and 0640.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(c.name)).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

}  // namespace

namespace {

// Sizes are compared in twips at 15 per pixel. Resizing to 100 by 100 must leave at least 8000 by
// 6000 twips, and reject stores the width in twips under the window's section.
TEST_F(SheetPrint, BothWindowsKeepTheirMinimumSizeAndTheirPlacement) {
  ui::Sheet sheet;
  P900F& print = open(sheet);
  P901F preview;
  preview.show();
  const std::pair<QDialog*, const char*> windows[] = {{&print, "P900"}, {&preview, "P901"}};
  for (const auto& [w, section] : windows) {
    SCOPED_TRACE(section);
    w->resize(100, 100);
    EXPECT_GE(w->width() * 15, 8000);
    EXPECT_GE(w->height() * 15, 6000);
    w->resize(800, 600);
    w->reject();
    EXPECT_EQ(vqm::GetSetting("VQ", section, "Form.Width", ""), QString::number(w->width() * 15));
  }
}

}  // namespace
