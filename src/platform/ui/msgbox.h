#pragma once

#include <QString>

#include <functional>

class QDialog;

namespace ui {

// Style flags and answer codes as the tool's routines pass and test them.
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
  vbMsgBoxHelpButton = 16384,
};

enum MsgBoxAnswer : int {
  vbOK = 1,
  vbCancel = 2,
  vbAbort = 3,
  vbRetry = 4,
  vbIgnore = 5,
  vbYes = 6,
  vbNo = 7,
};

// One box as the tool asked for it; the text keeps its own line breaks.
struct Box {
  QString text;
  QString title;
  int style = 0;
};

// The answer a box gives when its default button is taken.
int defaultAnswer(int style);

// Every message box and every modal window of the tool goes through one instance of this
// (kept in the process state). A responder, when set, answers in place of the user: tests
// script answers and record the boxes. Without one, and without a screen, a box's title and
// text are written to standard error (UTF-8, its line breaks as lines), the logger records
// them with the style and the answer, and its default button answers; a modal window is
// refused and only the logger hears of it. An unattended run never waits for a user who is
// not there.
class MessageBoxes {
 public:
  using Responder = std::function<int(const Box&)>;
  using DialogResponder = std::function<int(QDialog&)>;
  using Logger = std::function<void(const QString&)>;
  using Hook = std::function<void()>;

  int show(const QString& text, int style, const QString& title);
  void setResponder(Responder responder);

  // Shows a window modally and returns its result (QDialog::Accepted or Rejected).
  int exec(QDialog& dialog);
  void setDialogResponder(DialogResponder responder);

  // Runs before every box and modal window, whoever answers it: work that must not wait on
  // the user (pending database writes) is saved first.
  void setBeforeModal(Hook hook);

  // Where boxes answered without a screen are recorded besides standard error (the text
  // log).
  void setLogger(Logger logger);

  // Whether anyone can answer a question: a responder, or a user in front of a screen.
  bool canAsk() const;

  // The bell before an error or warning box; counted so that tests can see it.
  void beep();
  int beeps() const { return beeps_; }

 private:
  void toTerminal(const QString& box) const;
  void toLogger(const QString& line) const;

  void beforeModal() const;

  Responder responder_;
  DialogResponder dialogResponder_;
  Hook beforeModal_;
  Logger logger_;
  int beeps_ = 0;
};

// Texts keep the line breaks the tool wrote (CR LF, or CR alone); only the display turns them
// into the toolkit's.
QString forDisplay(QString text);

// True when boxes can be shown: a widget application on a real display.
bool hasScreen();

}  // namespace ui
