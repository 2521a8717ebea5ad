#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The grid-file format: UTF-8 lines
//   VQM-GRID 1
//   rows <MaxRows>
//   cols <MaxCols>
//   cell <row> <col> <text>     (one per non-empty cell; row 0 headings, column 0 row headings;
//                                backslash, CR and LF in the text written as \\, \r and \n)
//   end
// The closing line tells a complete file from a cut one.
namespace ui::gridfile {

inline constexpr int kMaxRows = 1000000;
inline constexpr int kMaxCols = 10000;

struct Cell {
  int row = 0;
  int col = 0;
  QString text;
};

struct Contents {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
};

QByteArray encode(const Contents& contents);
// False with the number of the first faulty line (0: not UTF-8) when the bytes are no
// complete grid file.
bool decode(const QByteArray& bytes, Contents& contents, int& faultLine);

}  // namespace ui::gridfile
