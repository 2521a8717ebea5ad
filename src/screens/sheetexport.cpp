/*
 * Writes a sheet's heading row and its rows up to DataRowCnt to one file, either as a BIFF8
 * workbook inside a compound file or as an HTML table. For the workbook, workbookStream builds the
 * record stream (globals, then one worksheet with a text record per filled cell), compoundFile
 * lays that stream out in sectors, and writeWhole hands the bytes to os::writeFileAtomic. Both
 * exports read the same cells: row 0 through headingText, rows from 1 through GetText, columns 1
 * to MaxCols.
 */
#include "screens/sheetexport.h"

#include "os/files.h"
#include "ui/sheet.h"

#include <QtEndian>

#include <array>

namespace vqm {
namespace {

// What an export holds: the headings row, then the rows up to the last one with data.
int exportedRows(const ui::Sheet& sheet) { return sheet.DataRowCnt(); }

QString headingText(const ui::Sheet& sheet, int col) {
  const QString text = sheet.GetText(col, 0);
  // Only a null text falls back to the column number, so column 3 gives "3"; an empty but non-null
  // heading stays empty and the workbook skips that cell.
  return text.isNull() ? QString::number(col) : text;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
  const os::FileResult r = os::writeFileAtomic(path, bytes);
  // The error text is copied only on failure, and only when the caller gave somewhere to put it.
  if (!r.ok() && error != nullptr) *error = r.message;
  return r.ok();
}

// --- the workbook: BIFF8 records -------------------------------------------------------

void put16(QByteArray& out, quint32 value) {
  // Only the low 16 bits are written, low byte first: 0x12345 comes out as 45 23.
  out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// Each record is its type, its body's length in two bytes, then the body, so a body must stay
// within 65535 bytes; the largest built here, a 255-character label, is 6 + 513 = 519.
void record(QByteArray& out, quint16 type, const QByteArray& body) {
  put16(out, type);
  put16(out, quint32(body.size()));
  out.append(body);
}

QByteArray bof(quint16 kind) {
  QByteArray b;
  put16(b, 0x0600);  // BIFF8
  put16(b, kind);    // 0x0005 workbook globals, 0x0010 worksheet
  put16(b, 0x0DBB);
  put16(b, 0x07CC);
  put32(b, 0);
  put32(b, 0x06);
  return b;
}

// A string of up to 255 characters, stored as UTF-16: `wide` lengths take two bytes.
QByteArray unicodeString(const QString& text, bool wideLength) {
  // Cut to 255 UTF-16 units so that even the one-byte length below holds the count.
  const QString t = text.left(255);
  QByteArray b;
  if (wideLength) {
    put16(b, quint32(t.size()));
  } else {
    b.append(char(t.size()));
  }
  b.append(char(0x01));
  for (const QChar c : t) put16(b, c.unicode());
  return b;
}

QByteArray font() {
  QByteArray b;
  put16(b, 200);  // 10 points
  put16(b, 0);
  put16(b, 0x7FFF);
  put16(b, 400);
  put16(b, 0);
  b.append(char(0)).append(char(0)).append(char(0x80)).append(char(0));  // Japanese charset
  b.append(unicodeString(QStringLiteral("ＭＳ Ｐゴシック"), false));
  return b;
}

QByteArray xf(bool style) {
  QByteArray b;
  put16(b, 0);                        // font
  put16(b, 0);                        // number format: General
  put16(b, style ? 0xFFF5 : 0x0001);  // locked; a style, or a cell on style 0
  b.append(char(0x20)).append(char(0));
  b.append(char(0)).append(char(style ? 0xF4 : 0x00));
  put32(b, 0);
  put32(b, 0);
  put16(b, 0x20C0);
  return b;
}

QByteArray globals(quint32 sheetOffset, const QString& sheetName) {
  QByteArray g;
  record(g, 0x0809, bof(0x0005));
  QByteArray codepage;
  put16(codepage, 1200);  // UTF-16
  record(g, 0x0042, codepage);
  QByteArray window;
  for (quint32 v : {0u, 0u, 0x3000u, 0x2000u, 0x38u, 0u, 0u, 1u, 0x258u}) put16(window, v);
  record(g, 0x003D, window);
  // Font 4 does not exist in the format: five records give fonts 0 to 3 and 5.
  for (int i = 0; i < 5; ++i) record(g, 0x0031, font());
  // Sixteen style formats take indices 0 to 15, so the cell format lands at index 16, the one
  // every label in workbookStream names.
  for (int i = 0; i < 16; ++i) record(g, 0x00E0, xf(true));
  record(g, 0x00E0, xf(false));
  QByteArray style;
  put16(style, 0x8000);
  style.append(char(0)).append(char(0xFF));
  record(g, 0x0293, style);
  // The sheet's record holds the byte offset of the worksheet's first record, then the sheet name
  // with a one-byte length.
  QByteArray sheet;
  put32(sheet, sheetOffset);
  sheet.append(char(0)).append(char(0));
  sheet.append(unicodeString(sheetName, false));
  record(g, 0x0085, sheet);
  record(g, 0x000A, {});
  return g;
}

// The size of the globals does not depend on the offset it holds.
QByteArray workbookStream(const ui::Sheet& sheet, const QString& sheetName) {
  // Plus one for the heading row 0: with 3 data rows the loop below writes rows 0 to 3.
  const int rows = exportedRows(sheet) + 1;
  const int cols = sheet.MaxCols();
  const QByteArray head = globals(0, sheetName);
  // The first build only measures; the worksheet's records are appended straight after the
  // globals, so their size is the worksheet's offset.
  QByteArray out = globals(quint32(head.size()), sheetName);

  record(out, 0x0809, bof(0x0010));
  QByteArray dims;
  put32(dims, 0);
  put32(dims, quint32(rows));
  put16(dims, 0);
  put16(dims, quint32(cols));
  put16(dims, 0);
  record(out, 0x0200, dims);
  QByteArray window;
  for (quint32 v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) put16(window, v);
  record(out, 0x023E, window);
  for (int row = 0; row < rows; ++row) {
    for (int col = 1; col <= cols; ++col) {
      const QString text = row == 0 ? headingText(sheet, col) : sheet.GetText(col, row);
      if (text.isEmpty()) continue;
      QByteArray label;
      put16(label, quint32(row));
      // Sheet columns count from 1 and workbook columns from 0, so sheet column 1 is written as
      // column 0.
      put16(label, quint32(col - 1));
      put16(label, 16);  // the cell format
      label.append(unicodeString(text, true));
      record(out, 0x0204, label);
    }
  }
  record(out, 0x000A, {});
  return out;
}

// --- the compound file that holds the workbook stream --------------------------------------

constexpr int kSector = 512;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr int kHeaderFats = 109;

QByteArray directoryEntry(const QString& name, int type, quint32 child, quint32 start,
                          quint32 size) {
  QByteArray e(128, '\0');
  for (int i = 0; i < name.size(); ++i)
    qToLittleEndian<quint16>(name[i].unicode(), e.data() + 2 * i);
  // The name length is in bytes with the ending zero: "Workbook" gives (8 + 1) * 2 = 18, an empty
  // name 0.
  qToLittleEndian<quint16>(quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2), e.data() + 64);
  e[66] = char(type);
  e[67] = char(type == 0 ? 0 : 1);  // black
  qToLittleEndian<quint32>(kFree, e.data() + 68);
  qToLittleEndian<quint32>(kFree, e.data() + 72);
  qToLittleEndian<quint32>(child, e.data() + 76);
  qToLittleEndian<quint32>(start, e.data() + 116);
  qToLittleEndian<quint32>(size, e.data() + 120);
  return e;
}

// One stream "Workbook" of at least 4096 bytes, so that it lives in ordinary sectors and the
// file needs no mini stream.
bool compoundFile(QByteArray stream, QByteArray& out) {
  // The padded size, not the sheet's, is what the directory records as the stream's size.
  if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
  const int size = int(stream.size());
  const int dataSectors = (size + kSector - 1) / kSector;
  int fats = 1;
  while (fats * (kSector / 4) < dataSectors + 1 + fats) ++fats;
  // The header lists at most 109 FAT sectors; a larger stream is refused and the caller reports
  // the sheet as too large.
  if (fats > kHeaderFats) return false;
  stream.append(QByteArray(dataSectors * kSector - size, '\0'));
  // Sectors count from 0 after the 512-byte header: the stream's sectors, then the directory, then
  // the FAT, the order in which out is assembled.
  const quint32 dirSector = quint32(dataSectors);

  QByteArray header(kSector, '\0');
  const uchar magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(magic), std::end(magic), header.begin());
  char* h = header.data();
  qToLittleEndian<quint16>(0x003E, h + 24);
  qToLittleEndian<quint16>(0x0003, h + 26);
  qToLittleEndian<quint16>(0xFFFE, h + 28);
  qToLittleEndian<quint16>(9, h + 30);
  qToLittleEndian<quint16>(6, h + 32);
  qToLittleEndian<quint32>(quint32(fats), h + 44);
  qToLittleEndian<quint32>(dirSector, h + 48);
  qToLittleEndian<quint32>(0x1000, h + 56);
  qToLittleEndian<quint32>(kEndOfChain, h + 60);
  qToLittleEndian<quint32>(kEndOfChain, h + 68);
  for (int i = 0; i < kHeaderFats; ++i) {
    qToLittleEndian<quint32>(i < fats ? dirSector + 1 + quint32(i) : kFree, h + 76 + 4 * i);
  }

  // All entries start free (every byte 0xFF, which is kFree); only the used sectors are linked.
  QByteArray fat(fats * kSector, '\xFF');
  const auto link = [&](int sector, quint32 next) {
    qToLittleEndian<quint32>(next, fat.data() + 4 * sector);
  };
  for (int i = 0; i < dataSectors; ++i) {
    link(i, i + 1 < dataSectors ? quint32(i + 1) : kEndOfChain);
  }
  // The directory is one sector: four 128-byte entries make exactly 512 bytes.
  link(dataSectors, kEndOfChain);
  for (int i = 0; i < fats; ++i) link(dataSectors + 1 + i, kFatSector);

  QByteArray directory;
  // The root's child is entry 1, the stream, which starts at sector 0.
  directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  directory += directoryEntry(QStringLiteral("Workbook"), 2, kFree, 0, quint32(size));
  directory += directoryEntry(QString(), 0, kFree, 0, 0);
  directory += directoryEntry(QString(), 0, kFree, 0, 0);

  out = header + stream + directory + fat;
  return true;
}

// --- the web page -----------------------------------------------------------------------

QString cellHtml(const QString& tag, const QString& text) {
  return QLatin1Char('<') + tag + QLatin1Char('>') + text.toHtmlEscaped() + QStringLiteral("</") +
         tag + QStringLiteral(">");
}

}  // namespace

bool exportWorkbook(const ui::Sheet& sheet, const QString& path, const QString& sheetName,
                    QString* error) {
  // The format holds 65536 rows and 256 columns.
  if (exportedRows(sheet) + 1 > 65536 || sheet.MaxCols() > 256) {
    if (error != nullptr) *error = QStringLiteral("too many rows or columns for the format");
    return false;
  }
  QByteArray bytes;
  if (!compoundFile(workbookStream(sheet, sheetName), bytes)) {
    if (error != nullptr) *error = QStringLiteral("the sheet is too large for the format");
    return false;
  }
  return writeWhole(path, bytes, error);
}

bool exportHtml(const ui::Sheet& sheet, const QString& path, QString* error) {
  QString html = QStringLiteral(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>Sheet</title>\n"
      "<style>table{border-collapse:collapse}th,td{border:1px solid #808080;"
      "padding:1px 4px;white-space:pre}th{background:#d4d0c8}</style>\n</head>\n<body>\n"
      "<table>\n");
  const int rows = exportedRows(sheet);
  const int cols = sheet.MaxCols();
  // Every cell is written, empty ones too, so each row has the same number of cells.
  for (int row = 0; row <= rows; ++row) {
    html += QStringLiteral("<tr>");
    for (int col = 1; col <= cols; ++col) {
      html += row == 0 ? cellHtml(QStringLiteral("th"), headingText(sheet, col))
                       : cellHtml(QStringLiteral("td"), sheet.GetText(col, row));
    }
    html += QStringLiteral("</tr>\n");
  }
  html += QStringLiteral("</table>\n</body>\n</html>\n");
  return writeWhole(path, html.toUtf8(), error);
}

}  // namespace vqm
