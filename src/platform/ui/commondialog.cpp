/*
 * Shows the file and folder dialogs through CommonDialog::show. When a responder is set, show
 * returns its scripted answer. Otherwise it runs a non-native QFileDialog through the message
 * boxes object. nameFilters turns the tool's pipe-separated filter into Qt name filters.
 */
#include "ui/commondialog.h"

#include "ui/msgbox.h"

#include <QFileDialog>

namespace ui {

QStringList nameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken two at a time, and a description with no pattern after it is dropped. Qt
  // separates patterns by blanks, so each ';' becomes a blank.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Qt reads the patterns from the description's parentheses, so name them there.
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << (description.contains(patterns)
                    ? description
                    : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return filters;
}

QStringList CommonDialog::show(QWidget* owner, const BrowseRequest& request) {
  if (responder_) return responder_(request);
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDirectory(request.folder);
  if (request.kind == BrowseRequest::Folder) {
    dialog.setWindowTitle(request.title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                       : request.mustExist ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
    const QStringList filters = nameFilters(request.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1, and a value outside the list leaves Qt's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  }
  // Any result other than Accepted gives an empty list, as a cancel does.
  if (boxes_.exec(dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace ui
