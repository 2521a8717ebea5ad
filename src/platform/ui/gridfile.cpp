/*
 * Converts a sheet's contents to grid-file text and back. encode writes the header lines, one
 * escaped line per cell in the order given and the closing line, then turns the text into UTF-8.
 * decode checks each line against that layout while filling a local Contents, and hands it to the
 * caller only when the closing line is the last one, so a failed read leaves the caller's contents
 * unchanged.
 */
#include "ui/gridfile.h"

#include "text/escape.h"

#include <QStringDecoder>
#include <QStringList>

namespace ui::gridfile {
namespace {

const QString kMagic = QStringLiteral("VQM-GRID 1");

QString escaped(const QString& text) { return text::escapeLine(text); }

// Failure shows as an empty optional; out is written only on success.
bool unescaped(QStringView text, QString& out) {
  const std::optional<QString> plain = text::unescapeLine(text, u"", true);
  if (plain) out = *plain;
  return plain.has_value();
}

// A non-negative decimal number without sign or blanks, at most `max`.
bool number(QStringView text, int max, int& out) {
  // Capping the length at nine digits keeps toInt from overflowing (999999999 fits an int), so the
  // comparison with max can be trusted; "0042" is read as 42.
  if (text.isEmpty() || text.size() > 9) return false;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  out = text.toInt();
  return out <= max;
}

bool countLine(QStringView line, QStringView name, int max, int& out) {
  // The name must be followed by exactly one space and then the number: "rows 12" gives 12, but
  // "rows" and "rows  12" fail.
  if (!line.startsWith(name) || line.size() <= name.size() || line[name.size()] != QLatin1Char(' '))
    return false;
  return number(line.mid(name.size() + 1), max, out);
}

bool cellLine(QStringView line, const Contents& c, Cell& cell) {
  if (!line.startsWith(QLatin1String("cell "))) return false;
  line = line.mid(5);
  // Only the first two spaces split the line, so the text may contain spaces: "3 2 a b" has a = 1
  // and b = 3, giving row 3, column 2 and the text "a b".
  const qsizetype a = line.indexOf(QLatin1Char(' '));
  if (a < 0) return false;
  const qsizetype b = line.indexOf(QLatin1Char(' '), a + 1);
  if (b < 0) return false;
  // The limits are the rows and cols lines read before, so a cell outside the declared size fails
  // its own line.
  if (!number(line.left(a), c.rows, cell.row) ||
      !number(line.mid(a + 1, b - a - 1), c.cols, cell.col))
    return false;
  if (cell.row == 0 && cell.col == 0) return false;
  return unescaped(line.mid(b + 1), cell.text);
}

}  // namespace

QByteArray encode(const Contents& contents) {
  QString out = kMagic + QLatin1Char('\n');
  out += QStringLiteral("rows %1\ncols %2\n").arg(contents.rows).arg(contents.cols);
  for (const Cell& cell : contents.cells) {
    out += QStringLiteral("cell %1 %2 ").arg(cell.row).arg(cell.col) + escaped(cell.text) +
           QLatin1Char('\n');
  }
  out += QStringLiteral("end\n");
  return out.toUtf8();
}

bool decode(const QByteArray& bytes, Contents& contents, int& faultLine) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(bytes);
  faultLine = 0;
  if (utf8.hasError()) return false;
  // The file ends with a line break; whatever follows the last one is a cut line.
  if (!text.endsWith(QLatin1Char('\n'))) {
    faultLine = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    return false;
  }
  // Dropping the final break stops split from adding an empty last entry; any other empty line
  // then fails as a cell line.
  const QStringList lines = text.left(text.size() - 1).split(QLatin1Char('\n'));
  Contents read;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    faultLine = static_cast<int>(i) + 1;
    const QStringView line(lines[i]);
    if (i == 0) {
      if (line != kMagic) return false;
    } else if (i == 1) {
      if (!countLine(line, u"rows", kMaxRows, read.rows)) return false;
    } else if (i == 2) {
      if (!countLine(line, u"cols", kMaxCols, read.cols)) return false;
    } else if (line == QLatin1String("end")) {
      if (i != lines.size() - 1) {
        // The fault is reported at the first line after end, which is i + 2 in one-based
        // numbering.
        faultLine = static_cast<int>(i) + 2;
        return false;
      }
      contents = std::move(read);
      faultLine = 0;
      return true;
    } else {
      Cell cell;
      if (!cellLine(line, read, cell)) return false;
      read.cells.push_back(std::move(cell));
    }
  }
  faultLine = static_cast<int>(lines.size()) + 1;  // no closing line: the file was cut
  return false;
}

}  // namespace ui::gridfile
