#pragma once

#include <QString>

#include <functional>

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

// Every message box of the tool goes through one instance of this (kept in the process
// state). A responder, when set, answers in place of the user: tests script answers and
// record the boxes. Without one, and without a screen, the default button answers.
class MessageBoxes {
 public:
  using Responder = std::function<int(const Box&)>;

  int show(const QString& text, int style, const QString& title);
  void setResponder(Responder responder);

  // The bell before an error or warning box; counted so that tests can see it.
  void beep();
  int beeps() const { return beeps_; }

 private:
  Responder responder_;
  int beeps_ = 0;
};

// True when boxes can be shown: a widget application on a real display.
bool hasScreen();

}  // namespace ui
