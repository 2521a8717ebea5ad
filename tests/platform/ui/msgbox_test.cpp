// Boxes and modal windows as an unattended run meets them, and the yield and cursor services.

#include "ui/msgbox.h"
#include "ui/events.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// With a responder set, show hands the box to it unchanged and returns its answer, and nothing
// reaches the logger.
TEST(MessageBoxes, ResponderSeesTheBoxAsAskedAndAnswersForTheUser) {
  ui::MessageBoxes boxes;
  std::vector<ui::Box> seen;
  boxes.setResponder([&](const ui::Box& box) {
    seen.push_back(box);
    return ui::vbNo;
  });
  std::vector<QString> logged;
  boxes.setLogger([&](const QString& line) { logged.push_back(line); });

  // The style combines the button set, the icon and the default-button flag, and defaultAnswer
  // reads the default from it: the second button of Yes/No, which is No.
  const int style = ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2;
  EXPECT_EQ(boxes.show("一行目\r\n二行目", style, "確認[VQM]"), ui::vbNo);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "一行目\r\n二行目");  // line breaks as the tool wrote them
  EXPECT_EQ(seen[0].title, "確認[VQM]");
  EXPECT_EQ(seen[0].style, style);
  EXPECT_EQ(ui::defaultAnswer(seen[0].style), ui::vbNo);
  EXPECT_TRUE(logged.empty());
}

// Whoever started the tool reads the box on standard error, once, its lines as lines, with
// nothing of the style codes; the text log keeps them with the answer taken.
TEST(MessageBoxes, WithoutScreenOrResponderTheBoxIsLoggedAndTheDefaultAnswers) {
  ASSERT_FALSE(ui::hasScreen());
  ui::MessageBoxes boxes;
  std::vector<QString> logged;
  boxes.setLogger([&](const QString& line) { logged.push_back(line); });

  // CaptureStderr collects standard error until GetCapturedStderr, so err holds exactly what show
  // printed.
  testing::internal::CaptureStderr();
  EXPECT_EQ(boxes.show("続けますか？\r\n(はい/いいえ)", ui::vbYesNo | ui::vbDefaultButton2, "確認"),
            ui::vbNo);
  const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
  const QString style = QString::number(ui::vbYesNo | ui::vbDefaultButton2);
  ASSERT_EQ(logged.size(), 1u);
  // The log line keeps the CR LF inside the text and adds the style number and the answer taken,
  // here the number of vbNo.
  EXPECT_EQ(logged[0], "[確認] 続けますか？\r\n(はい/いいえ) (style " + style + ", answer 7)");
  // On standard error the title is in brackets, each CR LF becomes a newline, and one newline ends
  // the box.
  EXPECT_EQ(err, "[確認] 続けますか？\n(はい/いいえ)\n");
}

TEST(MessageBoxes, ModalWindowGoesToItsResponderOrIsRefusedWithoutScreen) {
  ui::MessageBoxes boxes;
  std::vector<QString> logged;
  boxes.setLogger([&](const QString& line) { logged.push_back(line); });
  QDialog dialog;
  dialog.setWindowTitle("ｶﾚﾝﾀﾞｰ");

  testing::internal::CaptureStderr();
  // With no screen and no dialog responder, exec refuses the dialog: it returns Rejected, logs one
  // line that starts with the window title in brackets, and, unlike show, writes nothing to
  // standard error.
  EXPECT_EQ(boxes.exec(dialog), QDialog::Rejected);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].startsWith("[ｶﾚﾝﾀﾞｰ]"));

  QDialog* shown = nullptr;
  boxes.setDialogResponder([&](QDialog& d) {
    shown = &d;
    return int(QDialog::Accepted);
  });
  // Once a dialog responder is set, exec hands the dialog itself to it and returns its value, and
  // no further line is logged.
  EXPECT_EQ(boxes.exec(dialog), QDialog::Accepted);
  EXPECT_EQ(shown, &dialog);
  EXPECT_EQ(logged.size(), 1u);
}

TEST(EventLoop, HooksRunBeforePendingEventsAreProcessed) {
  ui::EventLoop loop;
  std::vector<QString> order;
  loop.addBeforeYield([&] { order.push_back("commit"); });
  // A zero-time single shot is queued as a pending event, and doEvents must run the before-yield
  // hook before dispatching it.
  QTimer::singleShot(0, [&] { order.push_back("event"); });
  loop.doEvents();
  EXPECT_EQ(order, (std::vector<QString>{"commit", "event"}));
}

TEST(BusyCursor, DoesNothingWithoutScreen) {
  {
    // There is no screen here, so BusyCursor sets no override cursor when it is made and leaves
    // none behind when it is destroyed.
    ui::BusyCursor busy;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
