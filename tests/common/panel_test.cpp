// The panel model: its elements as the main window has them, and the operation-code rule.

#include "common/panel.h"

#include "text/error.h"

#include <gtest/gtest.h>

using namespace vqm;

namespace {

TEST(PanelModel, HasTheWindowsElementsOnly) {
  PanelModel panel;
  panel.ImText0(30).setText("x");
  EXPECT_EQ(panel.ImText0(30).text(), "x");
  EXPECT_NO_THROW(panel.ImText3(31));
  for (const auto& missing :
       std::vector<std::function<void()>>{[&] { panel.ImText3(0); }, [&] { panel.Check9(4); },
                                          [&] { panel.Option(29); }, [&] { panel.SS(1); }}) {
    try {
      missing();
      ADD_FAILURE() << "no error 340";
    } catch (const text::RuntimeError& e) {
      EXPECT_EQ(e.number(), 340);
    }
  }
}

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

TEST(PanelModel, TheOperationOfARun) {
  struct Case {
    int lab0;
    int option;  // -1: none chosen
    int operation;
  };
  for (const Case& c : {Case{0, -1, 0}, Case{2, 31, 2}, Case{3, 31, 31}, Case{5, 33, 33},
                        Case{7, 34, 34}, Case{3, -1, -1}, Case{-1, 30, 0}, Case{32, -1, 32}}) {
    PanelModel panel;
    panel.Lab0 = c.lab0;
    if (c.option != -1) panel.Option(c.option).setChecked(true);
    EXPECT_EQ(runOperation(panel), c.operation) << c.lab0 << " " << c.option;
  }
}

}  // namespace
