// The file and folder dialogs: what the real dialog is set up with, its answer, and a dialog
// that nobody can answer.

#include "ui/commondialog.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Descriptions and patterns alternate between the pipes, so this filter gives three name filters,
// each a description with its pattern.
const QString kFilter = "圧縮ﾌｧｲﾙ (*.lzh)|*.lzh|ﾃﾞｰﾀﾌｧｲﾙ (*.mdb)|*.mdb|全てのﾌｧｲﾙ (*.*)|*.*";

TEST(CommonDialog, TheToolsFilterBecomesTheDialogsNameFilters) {
  EXPECT_EQ(ui::nameFilters(kFilter),
            QStringList({"圧縮ﾌｧｲﾙ (*.lzh)", "ﾃﾞｰﾀﾌｧｲﾙ (*.mdb)", "全てのﾌｧｲﾙ (*.*)"}));
  // Semicolon-separated patterns become one space-separated list inside the parentheses, and a
  // trailing description with no pattern after it is dropped.
  EXPECT_EQ(ui::nameFilters("Text|*.txt;*.log|odd"), QStringList({"Text (*.txt *.log)"}));
}

TEST(CommonDialog, AFileDialogStartsAsAskedAndHandsBackWhatWasChosen) {
  QTemporaryDir dir;
  ui::MessageBoxes boxes;
  QString folder;
  QString nameFilter;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  // The responder acts as the user: it records how the dialog was set up, then selects a file and
  // accepts, so show returns without any screen.
  boxes.setDialogResponder([&](QDialog& d) {
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    folder = dialog.directory().path();
    nameFilter = dialog.selectedNameFilter();
    mode = dialog.fileMode();
    dialog.selectFile(QDir(dir.path()).filePath("a.mdb"));
    return static_cast<int>(QDialog::Accepted);
  });
  ui::CommonDialog dialogs(boxes);
  ui::BrowseRequest request;
  request.folder = dir.path();
  request.filter = kFilter;
  // filterIndex counts from 1, so 2 selects the second name filter, the .mdb one checked below.
  request.filterIndex = 2;
  request.mustExist = true;
  // mustExist together with multiSelect is expected to give the ExistingFiles mode.
  request.multiSelect = true;
  const QStringList chosen = dialogs.show(nullptr, request);
  EXPECT_EQ(folder, dir.path());
  EXPECT_EQ(nameFilter, "ﾃﾞｰﾀﾌｧｲﾙ (*.mdb)");
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(chosen, QStringList({QDir(dir.path()).filePath("a.mdb")}));
}

TEST(CommonDialog, WithoutScreenOrResponderNothingIsChosen) {
  // With no screen and no dialog responder, show must not wait for an answer: it returns an empty
  // list and logs one line that holds the title.
  ASSERT_FALSE(ui::hasScreen());
  ui::MessageBoxes boxes;
  QStringList logged;
  boxes.setLogger([&](const QString& line) { logged << line; });
  ui::CommonDialog dialogs(boxes);
  ui::BrowseRequest request;
  request.kind = ui::BrowseRequest::Folder;
  request.title = "ﾌｫﾙﾀﾞの指定";
  request.folder = "/";
  EXPECT_TRUE(dialogs.show(nullptr, request).isEmpty());
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains("ﾌｫﾙﾀﾞの指定"));
}

}  // namespace
