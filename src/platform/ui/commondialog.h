#pragma once

// The file and folder dialogs of a window (the old common dialog and folder browser). Every
// dialog goes through one object, which a test scripts with a responder; without one a real
// dialog runs modally through the message boxes (so without a screen it is refused, as a
// cancelled dialog).

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {

class MessageBoxes;

// What a window asks of a dialog.
struct BrowseRequest {
  enum Kind { Folder, OpenFile };
  Kind kind = OpenFile;
  QString title;     // a folder dialog's title
  QString folder;    // the folder it starts in (a folder dialog preselects it)
  QString fileName;  // a file dialog's preset name
  // A file dialog's filter in the tool's form: description|pattern pairs joined by "|".
  QString filter;
  int filterIndex = 1;  // the pair preselected, from 1
  bool mustExist = false;
  bool multiSelect = false;
};

class CommonDialog {
 public:
  // The full paths chosen, in the order given; empty when the dialog was cancelled.
  using Responder = std::function<QStringList(const BrowseRequest&)>;

  explicit CommonDialog(MessageBoxes& boxes) : boxes_(boxes) {}

  QStringList show(QWidget* owner, const BrowseRequest& request);
  void setResponder(Responder responder) { responder_ = std::move(responder); }

 private:
  MessageBoxes& boxes_;
  Responder responder_;
};

// The name filters of a filter in the tool's form ("a (*.x)|*.x|b|*.y" gives "a (*.x)", "b").
QStringList nameFilters(const QString& filter);

}  // namespace ui
