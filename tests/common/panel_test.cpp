// The panel model: its elements as the main window has them, and the operation-code rule.

#include "common/panel.h"

#include "text/error.h"

#include <gtest/gtest.h>

using namespace vqm;

namespace {

// ImText0(30) and ImText3(31) exist and keep their state between calls. Each lambda below reaches
// for an index the window lacks, and every such access must throw a RuntimeError numbered 340.
TEST(PanelModel, HasTheWindowsElementsOnly) {
  PanelModel panel;
  panel.ImText0(30).setText("x");
  EXPECT_EQ(panel.ImText0(30).text(), "x");
  EXPECT_NO_THROW(panel.ImText3(31));
  for (const auto& missing : std::vector<std::function<void()>>{
           [&] { panel.ImText3(0); }, [&] { panel.Check9(4); }, [&] { panel.Option(29); },
           [&] { panel.Option4(322); }, [&] { panel.ImNumber(2); }, [&] { panel.Combo(0); },
           [&] { panel.Label(4); }, [&] { panel.SS(1); }}) {
    // ADD_FAILURE runs only when the access returns normally, so an element that silently exists
    // fails the test just as a wrong error number does.
    try {
      missing();
      ADD_FAILURE() << "no error 340";
    } catch (const text::RuntimeError& e) {
      EXPECT_EQ(e.number(), 340);
    }
  }
}

// SS(0) and SS(99) exist from the start, while SS(1) appears only through loadSS. SS(1) then
// returns the same sheet, and a second load is refused with error 360. resetSS drops loaded sheets
// and empties SS(0).
TEST(PanelModel, TheWindowsGridsAreSheetsOfTheModel) {
  PanelModel panel;
  EXPECT_TRUE(panel.hasSS(0));
  EXPECT_TRUE(panel.hasSS(99));
  EXPECT_FALSE(panel.hasSS(1));
  ui::Sheet& files = panel.loadSS(1);
  EXPECT_EQ(&panel.SS(1), &files);
  try {
    panel.loadSS(1);
    ADD_FAILURE() << "no error 360";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), 360);
  }
  panel.SS(0).setMaxCols(1);
  panel.SS(0).setMaxRows(1);
  panel.SS(0).SetText(1, 1, "x");
  panel.resetSS();  // a freshly loaded window
  EXPECT_FALSE(panel.hasSS(1));
  EXPECT_EQ(panel.SS(0).MaxRows(), 0);
}

TEST(PanelModel, ValuesKeepToWhatTheirControlsAllow) {
  PanelModel panel;
  // One option of an array is on at a time.
  panel.Option(30).setChecked(true);
  panel.Option(33).setChecked(true);
  EXPECT_FALSE(panel.Option(30).isChecked());
  EXPECT_EQ(panel.optindex(), 33);
  panel.Option4(320).setChecked(true);
  panel.Option4(321).setChecked(true);
  EXPECT_FALSE(panel.Option4(320).isChecked());
  EXPECT_TRUE(panel.Option(33).isChecked());  // another array

  // Numbers stay within their field's range: generations have two digits.
  panel.ImNumber(1).setValue(150);
  EXPECT_EQ(panel.ImNumber(1).value(), 99);
  // ImNumber(0) has no two-digit cap, so 150 stays, but a negative value is raised to 0.
  panel.ImNumber(0).setValue(150);
  EXPECT_EQ(panel.ImNumber(0).value(), 150);
  panel.ImNumber(0).setValue(-1);
  EXPECT_EQ(panel.ImNumber(0).value(), 0);

  // A combo starts with no selection (-1) and setItems picks the first entry. An index past the
  // end clears the selection to -1 with empty text.
  ListValue& kinds = panel.Combo(20);
  EXPECT_EQ(kinds.currentIndex(), -1);
  kinds.setItems({"a", "b"});
  EXPECT_EQ(kinds.currentText(), "a");
  kinds.setCurrentIndex(1);
  EXPECT_EQ(kinds.currentText(), "b");
  kinds.setCurrentIndex(2);  // no such entry
  EXPECT_EQ(kinds.currentIndex(), -1);
  EXPECT_EQ(kinds.currentText(), "");
}

// In these cases Lab0 0, 2 and 32 come back unchanged and Lab0 -1 gives 0. Lab0 3, 5 and 7 give
// the checked option's index, or -1 when none is checked.
TEST(PanelModel, TheOperationOfARun) {
  struct Case {
    int lab0;
    int option;  // -1: none chosen
    int operation;
  };
  for (const Case& c : {Case{0, -1, 0}, Case{2, 31, 2}, Case{3, 31, 31}, Case{5, 33, 33},
                        Case{7, 34, 34}, Case{3, -1, -1}, Case{-1, 30, 0}, Case{32, -1, 32}}) {
    // A fresh panel per case, so an option checked in one case is not still on in the next.
    PanelModel panel;
    panel.Lab0 = c.lab0;
    if (c.option != -1) panel.Option(c.option).setChecked(true);
    EXPECT_EQ(runOperation(panel), c.operation) << c.lab0 << " " << c.option;
  }
}

}  // namespace
