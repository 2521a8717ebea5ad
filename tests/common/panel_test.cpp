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
  for (const auto& missing : std::vector<std::function<void()>>{
           [&] { panel.ImText3(0); }, [&] { panel.Check9(4); }, [&] { panel.Option(29); }}) {
    try {
      missing();
      ADD_FAILURE() << "no error 340";
    } catch (const text::RuntimeError& e) {
      EXPECT_EQ(e.number(), 340);
    }
  }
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
