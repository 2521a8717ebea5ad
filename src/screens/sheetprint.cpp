/*
 * Cuts a sheet's print range into pages and paints them, sizing everything from the paper's dots
 * per inch. sheetPages takes the room left by margins, header, footer and heading strips, cuts
 * rows and columns into bands that fit it and pairs the bands into pages; printedPages picks those
 * the print type asks for; printSheet paints each through paintPage. Row 0 and column 0 are the
 * headings. memoryStop reads available memory from /proc/meminfo.
 */
#include "screens/sheetprint.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace vqm {
namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kFontPoints = 9;
constexpr double kPaddingPoints = 2;

// At 300 dpi, 9 points are 9 * 300 / 72 = 37.5 units.
double points(double pts, const PaperGeometry& paper) { return pts * paper.dpi / 72; }
// 720 twips at 300 dpi are 720 * 300 / 1440 = 150 units.
double fromTwips(double twips, const PaperGeometry& paper) {
  return twips * paper.dpi / kTwipsPerInch;
}

// Rows and columns the print range covers before it is cut into pages.
struct Range {
  int row = 1;
  int row2 = 0;
  int col = 1;
  int col2 = 0;
};

// Scans from the last column leftward and stops at the first with text in rows 1 to lastRow;
// headings are not looked at, and no text gives 0, the empty column range 1 to 0.
int lastDataCol(const ui::Sheet& sheet, int lastRow) {
  for (int col = sheet.MaxCols(); col >= 1; --col) {
    for (int row = 1; row <= lastRow; ++row) {
      if (!sheet.GetText(col, row).isEmpty()) return col;
    }
  }
  return 0;
}

Range printRange(const ui::Sheet& sheet, const SheetPrintSettings& s) {
  const int lastRow = s.useDataMax ? sheet.DataRowCnt() : sheet.MaxRows();
  const int lastCol = s.useDataMax ? lastDataCol(sheet, lastRow) : sheet.MaxCols();
  Range r{1, lastRow, 1, lastCol};
  if (s.type == PrintCellRange) {
    // A bound below 1, as in an unset block, falls back to the print range's own bound.
    const auto from = [](int bound, int all) { return bound < 1 ? all : bound; };
    r.row = from(s.block.row, 1);
    r.row2 = std::min(from(s.block.row2, lastRow), sheet.MaxRows());
    r.col = from(s.block.col, 1);
    r.col2 = std::min(from(s.block.col2, lastCol), sheet.MaxCols());
  }
  return r;
}

struct Band {
  int first;
  int last;
};

// Cuts first..last into bands that fit `room`; a band holds at least one row or column.
template <typename Size>
std::vector<Band> bands(int first, int last, double room, Size size) {
  std::vector<Band> out;
  int start = first;
  double used = 0;
  for (int i = first; i <= last; ++i) {
    const double s = size(i);
    // Greedy fill: with room 100 and sizes 40, 40, 40 the third misses (80 + 40 > 100), giving
    // bands 1-2 and 3-3; the i > start test keeps an oversized row alone in its band.
    if (i > start && used + s > room) {
      out.push_back({start, i - 1});
      start = i;
      used = 0;
    }
    used += s;
  }
  if (start <= last) out.push_back({start, last});
  // An empty range still gives one empty band, so there is always at least one page.
  if (out.empty()) out.push_back({first, first - 1});
  return out;
}

// The bands above and below the cells: the header and the footer, when there are.
double lineHeight(const PaperGeometry& paper) { return points(kFontPoints * 1.6, paper); }
double headerBand(const SheetPrintSettings& s, const PaperGeometry& paper) {
  // One and a half lines: 9 * 1.6 * 1.5 = 21.6 points, or none without a header.
  return s.header.isEmpty() ? 0 : lineHeight(paper) * 1.5;
}
double footerBand(const SheetPrintSettings& s, const PaperGeometry& paper) {
  return s.footer.isEmpty() ? 0 : lineHeight(paper) * 1.5;
}

double colWidth(const ui::Sheet& sheet, int col, const PaperGeometry& paper) {
  return fromTwips(sheet.colWidthTwips(col), paper);
}
double rowHeight(const ui::Sheet& sheet, int row, const PaperGeometry& paper) {
  return fromTwips(sheet.rowHeightTwips(row), paper);
}

QString heading(const ui::Sheet& sheet, int col, int row) {
  const QString text = sheet.GetText(col, row);
  // Column 0 is the row-heading column, so it falls back to the row number.
  return text.isNull() ? QString::number(col == 0 ? row : col) : text;
}

void drawCell(QPainter& painter, const QRectF& rect, const QString& text, bool isHeading,
              const SheetPrintSettings& s, const PaperGeometry& paper) {
  // Shading comes first so the grid line is drawn over it.
  if (isHeading && s.shadows)
    painter.fillRect(rect, s.color ? QColor(0xd4, 0xd0, 0xc8) : Qt::lightGray);
  if (s.gridLines) painter.drawRect(rect);
  if (text.isEmpty()) return;
  const double pad = points(kPaddingPoints, paper);
  painter.save();
  // The clip keeps long text inside its cell; the pad keeps it off the grid lines.
  painter.setClipRect(rect);
  const Qt::Alignment align = isHeading ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
  painter.drawText(rect.adjusted(pad, 0, -pad, 0), int(align | Qt::TextSingleLine), text);
  painter.restore();
}

}  // namespace

std::vector<SheetPage> sheetPages(const ui::Sheet& sheet, const SheetPrintSettings& s,
                                  const PaperGeometry& paper) {
  const Range r = printRange(sheet, s);
  // The column-heading row's height is taken off each page, since it prints above every band of
  // rows.
  const double height = paper.size.height() - fromTwips(s.marginTop + s.marginBottom, paper) -
                        headerBand(s, paper) - footerBand(s, paper) -
                        (s.colHeaders ? rowHeight(sheet, 0, paper) : 0);
  const double width = paper.size.width() - fromTwips(s.marginLeft + s.marginRight, paper) -
                       (s.rowHeaders ? colWidth(sheet, 0, paper) : 0);
  const auto rows = bands(r.row, r.row2, height, [&](int i) { return rowHeight(sheet, i, paper); });
  const auto cols = bands(r.col, r.col2, width, [&](int i) { return colWidth(sheet, i, paper); });
  std::vector<SheetPage> pages;
  // Across first takes each row band through all its column bands before going down; any other
  // order, auto included, goes down first.
  const bool acrossFirst = s.pageOrder == PageOrderAcrossFirst;
  const auto& outer = acrossFirst ? rows : cols;
  const auto& inner = acrossFirst ? cols : rows;
  for (const Band& o : outer) {
    for (const Band& i : inner) {
      const Band& rb = acrossFirst ? o : i;
      const Band& cb = acrossFirst ? i : o;
      pages.push_back({rb.first, rb.last, cb.first, cb.last});
    }
  }
  return pages;
}

std::vector<SheetPage> printedPages(const ui::Sheet& sheet, const SheetPrintSettings& s,
                                    const PaperGeometry& paper) {
  std::vector<SheetPage> pages = sheetPages(sheet, s, paper);
  const int count = static_cast<int>(pages.size());
  if (s.type == PrintCurrentPage) {
    const int row = sheet.ActiveRow();
    const int col = sheet.ActiveCol();
    const auto holds = [&](const SheetPage& p) {
      return row >= p.row && row <= p.row2 && col >= p.col && col <= p.col2;
    };
    const auto it = std::find_if(pages.begin(), pages.end(), holds);
    // An active cell outside the print range prints the first page, which always exists.
    return {it != pages.end() ? *it : pages.front()};
  }
  if (s.type == PrintPageRange) {
    const int first = std::max(1, s.pageStart);
    // Pages are numbered from 1, inclusive: with 5 pages, start 3 and end 9 give pages 3 to 5,
    // start 0 and end 0 give all five.
    const int last = s.pageEnd < 1 ? count : std::min(s.pageEnd, count);
    if (first > last) return {};
    return {pages.begin() + (first - 1), pages.begin() + last};
  }
  return pages;
}

void paintPage(QPainter& painter, const ui::Sheet& sheet, const SheetPrintSettings& s,
               const PaperGeometry& paper, const SheetPage& page) {
  painter.save();
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(std::max(1, qRound(points(kFontPoints, paper))));
  painter.setFont(font);
  QPen pen(Qt::black);
  pen.setWidthF(points(0.5, paper));
  painter.setPen(pen);

  const double left = fromTwips(s.marginLeft, paper);
  const double top = fromTwips(s.marginTop, paper);
  const double right = paper.size.width() - fromTwips(s.marginRight, paper);
  const double bottom = paper.size.height() - fromTwips(s.marginBottom, paper);
  const auto textLine = [&](double y, const QString& text) {
    painter.drawText(QRectF(left, y, right - left, lineHeight(paper)),
                     int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), text);
  };
  if (!s.header.isEmpty()) textLine(top, s.header);
  // The footer sits against the bottom margin; the cells start below the header band.
  if (!s.footer.isEmpty()) textLine(bottom - lineHeight(paper), s.footer);

  // Column 0 and row 0 are the headings, when they are printed.
  std::vector<int> cols;
  if (s.rowHeaders) cols.push_back(0);
  for (int c = page.col; c <= page.col2; ++c) cols.push_back(c);
  std::vector<int> rows;
  if (s.colHeaders) rows.push_back(0);
  for (int r = page.row; r <= page.row2; ++r) rows.push_back(r);

  const double x0 = left;
  const double y0 = top + headerBand(s, paper);
  double y = y0;
  double x = x0;
  for (int row : rows) {
    const double h = rowHeight(sheet, row, paper);
    x = x0;
    for (int col : cols) {
      const double w = colWidth(sheet, col, paper);
      const bool isHeading = row == 0 || col == 0;
      // The corner where both heading strips meet has no text but is still shaded and ruled.
      const QString text = row == 0 && col == 0 ? QString()
                           : isHeading          ? heading(sheet, col, row)
                                                : sheet.GetText(col, row);
      drawCell(painter, QRectF(x, y, w, h), text, isHeading, s, paper);
      x += w;
    }
    y += h;
  }
  // x and y end past the last column and row drawn, so the border surrounds every cell, headings
  // included.
  if (s.border && !rows.empty() && !cols.empty()) painter.drawRect(QRectF(x0, y0, x - x0, y - y0));
  painter.restore();
}

PaperGeometry paperOf(QPrinter& printer) {
  // With full-page printing the painter's origin is the paper's corner, so the margins are
  // measured from its edge.
  printer.setFullPage(true);
  return {printer.paperRect(QPrinter::DevicePixel).size(), double(printer.resolution())};
}

bool printSheet(QPrinter& printer, const ui::Sheet& sheet, const SheetPrintSettings& settings) {
  if (!settings.jobName.isEmpty()) printer.setDocName(settings.jobName);
  const PaperGeometry paper = paperOf(printer);
  const std::vector<SheetPage> pages = printedPages(sheet, settings, paper);
  // An empty page range prints nothing, not a blank sheet.
  if (pages.empty()) return true;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // A failed new page stops the print with false.
    if (i > 0 && !printer.newPage()) return false;
    paintPage(painter, sheet, settings, paper, pages[i]);
  }
  return painter.end();
}

}  // namespace vqm

#include <QFile>
#include <QRegularExpression>

namespace vqm {

bool memoryStop(int megabytes) {
  QFile info(QStringLiteral("/proc/meminfo"));
  if (!info.open(QIODevice::ReadOnly)) return false;
  static const QRegularExpression available(QStringLiteral("^MemAvailable:\\s+(\\d+) kB"),
                                            QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = available.match(QString::fromLatin1(info.readAll()));
  // 200 megabytes means below 204800 kB; an unreadable file or a missing line gives false, so the
  // window opens.
  return m.hasMatch() && m.captured(1).toLongLong() < qint64(megabytes) * 1024;
}

}  // namespace vqm
