#pragma once

// Exports of a sheet: its column headings and its rows up to the last row holding data, as
// the texts the cells show. Each file is written whole and renamed into place, so a failed
// export leaves any earlier file of that name as it was.

#include <QString>

namespace ui {
class Sheet;
}

namespace vqm {

// A workbook of one worksheet in the binary format that the ".xls" name promises (BIFF8 in a
// compound file), so that spreadsheet programs open it without a question.
bool exportWorkbook(const ui::Sheet& sheet, const QString& path, const QString& sheetName,
                    QString* error = nullptr);

// A web page holding the sheet as a table.
bool exportHtml(const ui::Sheet& sheet, const QString& path, QString* error = nullptr);

}  // namespace vqm
