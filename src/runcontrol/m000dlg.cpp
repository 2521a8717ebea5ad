/*
 * Browse dialogs for the main window's panes and the file dialog of the details grid. m000dlg
 * splits the button index into pane and field, then runs browseFolder, browseArchive or
 * chooseFiles inside passOver, so a failure ends only that step. chooseFiles gets an action from
 * choiceOf, keyed by grid and active column. It then asks the common dialog and writes each chosen
 * path through putFile. putFile may read table names with m000txt and spread them down the rows
 * with M000SsWords. All of them read and write the shared panel grids, the text boxes and
 * strMainte in g().
 */
#include "runcontrol/m000dlg.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000ssinfo.h"
#include "runcontrol/m000txt.h"

#include "text/error.h"
#include "text/strings.h"
#include "ui/commondialog.h"
#include "ui/sheet.h"

#include <algorithm>

namespace vqm {
namespace {

const QString kFilter =
    QStringLiteral("圧縮ﾌｧｲﾙ (*.lzh)|*.lzh|ﾃﾞｰﾀﾌｧｲﾙ (*.mdb)|*.mdb|全てのﾌｧｲﾙ (*.*)|*.*");
// filterIndex counts kFilter's pairs from 1: 1 picks the *.lzh pair, 2 the *.mdb pair.
constexpr int kArchives = 1;
constexpr int kDatabases = 2;
// Where a dialog starts when nothing better is known.
const QString kRoot = QStringLiteral("/");

// Settings of "Mainte" that name the folders the details grid's files come from.
constexpr int kMainteDir = 2;
// Item numbers in strMainte and keys in the settings store's "Mainte" section.
constexpr int kMainteBackDir = 4;
constexpr int kNewDir = 9;
constexpr int kHyojynUser = 13;

// A failing step is passed over and the routine goes on with the next one.
template <typename Body>
void passOver(Body body) {
  try {
    body();
  } catch (const text::RuntimeError&) {
  }
}

// The grids and fields the dialogs read and write.
ui::Sheet& sheet(int ind) { return g().panel.SS(ind); }

// Fields 0 to 3 map to their own box; any other field, 6 included, gives ImText6.
TextValue& textBox(int field, int pane) {
  PanelModel& panel = g().panel;
  switch (field) {
    case 0:
      return panel.ImText0(pane);
    case 1:
      return panel.ImText1(pane);
    case 2:
      return panel.ImText2(pane);
    case 3:
      return panel.ImText3(pane);
    default:
      return panel.ImText6(pane);
  }
}

QStringList ask(const ui::BrowseRequest& request) {
  M000F& f = loadedM000F();
  return f.CommonDialog().show(&f, request);
}

// A folder without its trailing separator; the root keeps its own.
QString withoutSeparator(QString folder) {
  // "/data/" becomes "/data", while "/" stays "/".
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

void browseFolder(TextValue& box) {
  ui::BrowseRequest request;
  request.kind = ui::BrowseRequest::Folder;
  request.title = QStringLiteral("ﾌｫﾙﾀﾞの指定");
  request.folder = text::trim(box.text());
  // A folder that direxist reports as missing (0) makes the dialog start at the root.
  if (direxist(request.folder) == 0) request.folder = kRoot;
  const QStringList chosen = ask(request);
  // A cancelled dialog (no entry, or an empty first one) leaves the box as it was.
  if (!chosen.isEmpty() && !chosen.first().isEmpty()) box.setText(withoutSeparator(chosen.first()));
}

void browseArchive(int pane) {
  ui::BrowseRequest request;
  request.folder = textBox(0, pane).text();
  request.fileName = textBox(1, pane).text();
  // A name without a dot is offered as an archive; on return, the box keeps only the part before
  // the first dot, so "back.old.lzh" gives "back".
  if (!request.fileName.contains(QLatin1Char('.'))) request.fileName += QStringLiteral(".lzh");
  request.filter = kFilter;
  request.filterIndex = kArchives;
  const QStringList chosen = ask(request);
  if (chosen.isEmpty()) return;
  QString folder;
  QString name;
  M000SplitPath(chosen.first(), folder, name);
  textBox(0, pane).setText(withoutSeparator(folder));
  textBox(1, pane).setText(name.section(QLatin1Char('.'), 0, 0));
}

// A settings folder as the settings store has it now; a failed read empties it.
QString settingsFolder(int item) {
  int err = 0;
  QString msg;
  QString key = QString::number(item);
  registry(mainWindow(), QStringLiteral("Mainte"), key, kRegRead, err, false, msg);
  // A failed read clears the value in memory too, so the dialog is handed an empty folder.
  QString& value = g().strMainte[static_cast<std::size_t>(item)];
  if (err != 0) value.clear();
  return value;
}

bool choosesTables(int row) {
  // Only the kinds 101 and 106 that m000sschk reports for the row offer a choice of tables.
  const qint16 kind = m000sschk(false, row, QString());
  return kind == 101 || kind == 106;
}

// What "ﾌｧｲﾙ選択" does for a column of a grid.
struct FileChoice {
  enum Action { Nothing, Tables, Open };
  // The default, used for combinations choiceOf does not list, is an open dialog at the root with
  // the archive filter.
  Action action = Open;
  QString folder = kRoot;
  int filter = kArchives;
};

FileChoice open(const QString& folder, int filter) { return {FileChoice::Open, folder, filter}; }

FileChoice choiceOf(int ind, int col, int row) {
  const FileChoice nothing{FileChoice::Nothing, QString(), 0};
  const FileChoice tables{FileChoice::Tables, QString(), 0};
  const FileChoice standard = open(programParentFolder() + QStringLiteral("標準"), kDatabases);
  const FileChoice user = open(programParentFolder() + QStringLiteral("ﾕｰｻﾞｰ"), kDatabases);
  // The key is grid x 10 + column: grid 2, column 1 gives 21, the new-data folder with the data
  // filter; grid 30, column 1 gives 301.
  switch (ind * 10 + col) {
    case 1:
      return open(settingsFolder(kMainteDir), kArchives);
    case 2:
    case 5:
    case 7:
      return tables;
    case 3:
    case 12:
    case 23:
      return nothing;
    case 4:
    case 13:
    case 24:
      return standard;
    case 6:
    case 14:
    case 25:
      return user;
    case 11:
      return open(settingsFolder(kNewDir), kArchives);
    case 21:
      return open(settingsFolder(kNewDir), kDatabases);
    case 22:
    case 26:
      return choosesTables(row) ? tables : nothing;
    case 41:
    case 301:
    case 331:
      return open(programParentFolder() + QStringLiteral("設計書"), kDatabases);
    case 311:
      return open(settingsFolder(kMainteBackDir), kArchives);
    case 321:
      return open(settingsFolder(kMainteDir), kArchives);
    case 341:
      return standard;
    default:
      return FileChoice();
  }
}

// The tables of the data file left of (tcol, r), chosen by the user, spread over the rows.
void chooseTables(int ind, int tcol, int r) {
  QString names;
  qint32 col = tcol;
  qint32 row = r;
  m000txt(1, names, col, row);
  // Column tcol - 1 holds the data file; the picked names go into tcol from row r down.
  M000SsWords(sheet(ind).GetText(tcol - 1, r), names, ind, tcol - 1, tcol, r);
}

// A blank row at `row` for what is written there next; the row count grows first.
void insertBlankRow(ui::Sheet& grid, int row) {
  // insertRows keeps MaxRows and drops the row pushed past the end, so the count grows first to
  // keep the last row.
  grid.setMaxRows(grid.MaxRows() + 1);
  grid.insertRows(row, 1);
}

void putFile(int ind, int col, int row, const QString& path, bool first) {
  ui::Sheet& grid = sheet(ind);
  passOver([&] {
    // The first file overwrites the active cell; each later one pushes a row that already has text
    // down by one.
    if (!first && !text::trim(grid.GetText(col, row)).isEmpty()) insertBlankRow(grid, row);
  });
  // Each step is separate, so a failed insert still lets the path be written, and a failed write
  // still lets the tables be asked for.
  passOver([&] {
    grid.SetText(col, row, path);
    M000SsInfo(ind, col, row);
  });
  passOver([&] {
    // In grid 0, columns 1, 4 and 6 clear the table column to their right before asking for
    // tables.
    if (ind == 0 && (col == 1 || col == 4 || col == 6)) {
      grid.SetText(col + 1, row, QString());
      chooseTables(ind, col + 1, row);
    } else if (ind == 2 && col == 1 && choosesTables(row)) {
      chooseTables(ind, col + 1, row);
    }
  });
}

void chooseFiles() {
  M000F& f = loadedM000F();
  const int ind = runOperation(g().panel);
  ui::Sheet& grid = sheet(ind);
  // The sheet always has an active cell; before the user picks one it is the first.
  const int col = std::max(grid.ActiveCol(), 1);
  const int row = std::max(grid.ActiveRow(), 1);
  const FileChoice choice = choiceOf(ind, col, row);
  if (choice.action == FileChoice::Nothing) return;
  if (choice.action == FileChoice::Tables) {
    chooseTables(ind, col, row);
    return;
  }
  ui::BrowseRequest request;
  request.folder = choice.folder;
  request.filter = kFilter;
  request.filterIndex = choice.filter;
  request.mustExist = true;
  request.multiSelect = true;
  const QString current = grid.GetText(col, row);
  // With a path already in the cell, the dialog opens on its folder with its name chosen.
  if (!current.isEmpty()) {
    QString folder;
    M000SplitPath(current, folder, request.fileName);
    request.folder = withoutSeparator(folder);
  }
  // Full paths, so that a name with blanks stays one file.
  const QStringList chosen = ask(request);
  if (chosen.isEmpty()) return;
  // Drawing stays off across all the rows written and is turned back on after them.
  grid.setReDraw(false);
  for (qsizetype k = 0; k < chosen.size(); ++k) {
    putFile(ind, col, row + static_cast<int>(k), chosen[k], k == 0);
  }
  grid.setReDraw(true);
  // A choice in grid 1 clears Mainte item 13, both in memory and in the store.
  if (ind == 1) {
    passOver([&f] {
      g().strMainte[kHyojynUser].clear();
      int err = 0;
      QString msg;
      QString key = QString::number(kHyojynUser);
      registry(&f, QStringLiteral("Mainte"), key, kRegWrite, err, false, msg);
    });
  }
}

}  // namespace

void m000dlg(int index) {
  // Index 12 gives pane 1, field 2; -1 gives pane 0 and field -1, because C++ division truncates
  // toward zero.
  const int pane = index / 10;
  const int field = index % 10;
  passOver([&] {
    switch (field) {
      case 0:
      case 2:
      case 3:
      case 6:
        browseFolder(textBox(field, pane));
        break;
      case 1:
        browseArchive(pane);
        break;
      case -1:
        chooseFiles();
        break;
      // Any other field only warns; no dialog opens.
      default:
        msgwarnSelect(QStringLiteral("vqmm000"), 23, QStringLiteral("m000dlg"),
                      QStringLiteral("index mod 10"), QString::number(field));
    }
  });
}

void M000SsWords(const QString& fileText, const QString& words, int ind, qint32 fileCol,
                 qint32 wordCol, qint32 row) {
  if (words.isEmpty()) return;
  ui::Sheet& grid = sheet(ind);
  grid.setReDraw(false);
  // Splitting on single blanks keeps empty words, so two blanks in a row write an empty word on
  // its own row.
  const QStringList list = words.split(QLatin1Char(' '));
  for (qsizetype i = 0; i < list.size(); ++i) {
    const int r = row + static_cast<int>(i);
    // The first word always overwrites row `row`; a later one inserts a blank row only when its
    // word or file cell already holds text.
    if (i > 0 && !(text::trim(grid.GetText(wordCol, r)).isEmpty() &&
                   text::trim(grid.GetText(fileCol, r)).isEmpty())) {
      insertBlankRow(grid, r);
    }
    grid.SetText(wordCol, r, list[i]);
    grid.SetText(fileCol, r, fileText);
    // Each word's cell is passed on to M000SsInfo as it is written.
    M000SsInfo(ind, wordCol, r);
  }
  grid.setReDraw(true);
}

}  // namespace vqm
