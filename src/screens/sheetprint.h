#pragma once

// Printing a sheet page by page: the sheet's print settings, the cut of its cells into pages
// and the painting of one page. The printer, the PDF writer and the preview all paint the
// same pages through paintPage, so what the preview shows is what is printed.

#include "ui/sheet.h"

#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QPrinter;

namespace vqm {

enum PrintType : int { PrintAll = 0, PrintCellRange = 1, PrintCurrentPage = 2, PrintPageRange = 3 };
enum PageOrder : int { PageOrderAuto = 0, PageOrderDownFirst = 1, PageOrderAcrossFirst = 2 };

// The print settings of a sheet, as the print window applies them. Margins are in twips;
// a block bound of -1 means every row or column.
struct SheetPrintSettings {
  int type = PrintAll;
  int pageStart = 0;
  int pageEnd = 0;
  ui::GridBlock block{-1, -1, -1, -1};
  double marginTop = 0;
  double marginBottom = 0;
  double marginLeft = 0;
  double marginRight = 0;
  int pageOrder = PageOrderAuto;
  bool useDataMax = true;
  bool colHeaders = true;
  bool rowHeaders = true;
  bool gridLines = true;
  bool border = true;
  bool shadows = true;
  bool color = false;
  QString jobName;
  QString header;
  QString footer;
  QString abortMessage;
};

// A page of the sheet: the rows and columns it shows, from and to, inclusive.
struct SheetPage {
  int row = 1;
  int row2 = 0;
  int col = 1;
  int col2 = 0;
};

// The paper in the painter's units, and how many of those make an inch.
struct PaperGeometry {
  QSizeF size;
  double dpi = 72;
};

// Every page of the print range, in the page order of the settings. A sheet without rows
// still gives one page (its headings).
std::vector<SheetPage> sheetPages(const ui::Sheet& sheet, const SheetPrintSettings& settings,
                                  const PaperGeometry& paper);

// The pages that the print type selects: all, the block's, the one holding the active cell,
// or the page range (a start below 1 counts as 1, an end below 1 or past the last page as the
// last page).
std::vector<SheetPage> printedPages(const ui::Sheet& sheet, const SheetPrintSettings& settings,
                                    const PaperGeometry& paper);

void paintPage(QPainter& painter, const ui::Sheet& sheet, const SheetPrintSettings& settings,
               const PaperGeometry& paper, const SheetPage& page);

// Prints the selected pages to the printer (a real printer or a PDF file); false when the
// printer could not be opened.
bool printSheet(QPrinter& printer, const ui::Sheet& sheet, const SheetPrintSettings& settings);

// The paper of a printer that prints on the whole sheet, in its device pixels.
PaperGeometry paperOf(QPrinter& printer);

}  // namespace vqm

namespace vqm {

// The free-memory check before a print window opens: true (stop) when the system reports
// less than this much memory available.
bool memoryStop(int megabytes);

}  // namespace vqm
