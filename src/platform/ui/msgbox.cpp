#include "ui/msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>

#include <utility>
#include <vector>

namespace ui {
namespace {

constexpr int kButtonsMask = 0xF;
constexpr int kIconMask = 0xF0;
constexpr int kDefaultMask = 0xF00;

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int answer;
};

std::vector<ButtonSpec> buttonsOf(int style) {
  switch (style & kButtonsMask) {
    case vbOKCancel:
      return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
      return {{QMessageBox::Abort, vbAbort},
              {QMessageBox::Retry, vbRetry},
              {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel:
      return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo:
      return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel:
      return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default:
      return {{QMessageBox::Ok, vbOK}};
  }
}

// The old platform fell back to the first button when the default named a missing one.
int defaultIndex(int style, std::size_t count) {
  const int index = (style & kDefaultMask) >> 8;
  return static_cast<std::size_t>(index) < count ? index : 0;
}

QMessageBox::Icon iconOf(int style) {
  switch (style & kIconMask) {
    case vbCritical:
      return QMessageBox::Critical;
    case vbQuestion:
      return QMessageBox::Question;
    case vbExclamation:
      return QMessageBox::Warning;
    case vbInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int showOnScreen(const QString& text, int style, const QString& title) {
  const std::vector<ButtonSpec> buttons = buttonsOf(style);
  QMessageBox box(iconOf(style), title, forDisplay(text));
  for (const ButtonSpec& b : buttons) box.addButton(b.button);
  box.setDefaultButton(buttons[defaultIndex(style, buttons.size())].button);
  if (style & vbMsgBoxHelpButton) box.addButton(QMessageBox::Help);
  for (;;) {
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    // The help button leaves the box open, as it did on the old platform.
    if (clicked == QMessageBox::Help) continue;
    for (const ButtonSpec& b : buttons) {
      if (b.button == clicked) return b.answer;
    }
    // Closed by Escape or the close box: Cancel where there is one, else the default.
    for (const ButtonSpec& b : buttons) {
      if (b.answer == vbCancel) return vbCancel;
    }
    return defaultAnswer(style);
  }
}

}  // namespace

QString forDisplay(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

int defaultAnswer(int style) {
  const std::vector<ButtonSpec> buttons = buttonsOf(style);
  return buttons[defaultIndex(style, buttons.size())].answer;
}

bool hasScreen() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void MessageBoxes::setBeforeModal(Hook hook) { beforeModal_ = std::move(hook); }

void MessageBoxes::beforeModal() const {
  if (beforeModal_) beforeModal_();
}

int MessageBoxes::show(const QString& text, int style, const QString& title) {
  beforeModal();
  const Box box{text, title, style};
  if (responder_) return responder_(box);
  if (hasScreen()) return showOnScreen(text, style, title);
  const int answer = defaultAnswer(style);
  const QString shown = QStringLiteral("[%1] %2").arg(title, text);
  toTerminal(shown);
  // The log keeps the text as the tool wrote it, line breaks included, and the answer taken.
  toLogger(shown + QStringLiteral(" (style %1, answer %2)")
                       .arg(QString::number(style), QString::number(answer)));
  return answer;
}

void MessageBoxes::setResponder(Responder responder) { responder_ = std::move(responder); }

int MessageBoxes::exec(QDialog& dialog) {
  beforeModal();
  if (dialogResponder_) return dialogResponder_(dialog);
  if (hasScreen()) return dialog.exec();
  // Whoever started the tool learns nothing from a window that was not there to see; the
  // callers say what its absence means for the run.
  toLogger(QStringLiteral("[%1] 画面がないため表示しません").arg(dialog.windowTitle()));
  return QDialog::Rejected;
}

void MessageBoxes::setDialogResponder(DialogResponder responder) {
  dialogResponder_ = std::move(responder);
}

void MessageBoxes::setLogger(Logger logger) { logger_ = std::move(logger); }

// Nobody sees a box without a screen: whoever started the tool reads it on standard error,
// once, and the logger keeps it with the run's other records.
void MessageBoxes::toTerminal(const QString& box) const {
  QTextStream(stderr) << forDisplay(box) << "\n";
}

void MessageBoxes::toLogger(const QString& line) const {
  if (logger_) logger_(line);
}

void MessageBoxes::beep() {
  ++beeps_;
  if (!responder_ && hasScreen()) QApplication::beep();
}

bool MessageBoxes::canAsk() const { return responder_ != nullptr || hasScreen(); }

}  // namespace ui
