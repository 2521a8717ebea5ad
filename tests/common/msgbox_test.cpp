// The message-box service as the unattended tool meets it: no screen, no responder.

#include "ui/msgbox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, WithoutScreenOrResponderTheDefaultButtonAnswers) {
  struct Case {
    int style;
    int answer;
  };
  const Case cases[] = {
      {ui::vbOKOnly, ui::vbOK},
      {ui::vbOKCancel | ui::vbQuestion, ui::vbOK},
      {ui::vbOKCancel | ui::vbDefaultButton2, ui::vbCancel},
      {ui::vbAbortRetryIgnore, ui::vbAbort},
      {ui::vbAbortRetryIgnore | ui::vbDefaultButton3, ui::vbIgnore},
      {ui::vbYesNoCancel | ui::vbDefaultButton2, ui::vbNo},
      {ui::vbYesNoCancel | ui::vbDefaultButton3, ui::vbCancel},
      {ui::vbYesNo | ui::vbMsgBoxHelpButton, ui::vbYes},
      {ui::vbYesNo | ui::vbDefaultButton2, ui::vbNo},
      {ui::vbYesNo | ui::vbDefaultButton3, ui::vbYes},  // no third button: the first
      {ui::vbRetryCancel | ui::vbCritical, ui::vbRetry},
  };
  ui::MessageBoxes boxes;
  for (const Case& c : cases) EXPECT_EQ(boxes.show("本文", c.style, "確認"), c.answer) << c.style;
}

}  // namespace
