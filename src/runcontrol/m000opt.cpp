/*
 * Switches the main window to one operation. m000opt turns the incoming code into an operation
 * number and finds its row in kOperations. From that row it shows the controls, captions the
 * panel, shows the grid and fills the help box through m000opttxt. m000aba sets which grid-popup
 * tools show for the page in view.
 */
#include "runcontrol/m000opt.h"

#include "common/forms.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000opttxt.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include <array>

namespace vqm {
namespace {

// An ind below 30 is a main operation with its own frame VSE0(ind); 30 to 34 are the "other"
// options, which share the VSIT(1) tabs.
struct Operation {
  int ind;
  const char16_t* enable;  // run, information button, option frame, delete kind, generations
  const char16_t* infoCaption;
  const char16_t* name;  // 30 to 34: the option's caption follows "その他"
};

// Each enable string must keep exactly five characters, one per control group that showControls
// reads.
constexpr std::array<Operation, 10> kOperations{{
    {0, u"11001", u"差分情報表示", u"差分更新"},
    {1, u"11001", u"ﾌｧｲﾙ情報表示", u"標準改訂"},
    {2, u"11001", u"ﾌｧｲﾙ情報表示", u"単価改訂"},
    {4, u"10001", u"", u"バックアップ\r＆最適化"},
    {6, u"11001", u"ﾌｧｲﾙ情報表示", u"地区ﾃﾞｰﾀ更新"},
    {30, u"10101", u"", nullptr},
    {31, u"11100", u"ﾊﾞｯｸｱｯﾌﾟ情報表示", nullptr},
    {32, u"11110", u"ﾌｧｲﾙ情報表示", nullptr},
    {33, u"10100", u"", nullptr},
    {34, u"01100", u"更新情報変更", nullptr},
}};

// Returns nullptr for a number not in the table; m000opt reports that and stops before changing
// anything.
const Operation* find(int ind) {
  for (const Operation& o : kOperations) {
    if (o.ind == ind) return &o;
  }
  return nullptr;
}

// Character k of the operation's enable string shows (1) or hides (0) its controls.
void showControls(M000F& f, const Operation& op) {
  const QString enable = QString::fromUtf16(op.enable);
  auto on = [&enable](int k) { return enable.at(k - 1) == QLatin1Char('1'); };
  f.VSEBtn(0).setVisible(on(1));
  f.VSEBtn(20).setCaption(QStringLiteral("ﾌｧｲﾙ選択"));
  f.VSEBtn(21).setVisible(on(2));
  f.VSEBtn(21).setCaption(QString::fromUtf16(op.infoCaption));
  f.VSE(21).setVisible(on(3));
  f.Combo(20).setVisible(on(4));
  f.Label(20).setVisible(on(4));
  f.ImNumber(1).setVisible(on(5));
  f.Label(3).setVisible(on(5));
}

void showPanel(M000F& f, const Operation& op) {
  f.VSE0(0).setVisible(false);
  // For 30 to 34 the tab shown is the last digit: 32 gives VSIT(1) index 2.
  if (op.ind < 30) {
    g().panel.Label(10).setCaption(QString::fromUtf16(op.name));
    f.VSE0(op.ind).setVisible(true);
    return;
  }
  g().panel.Label(10).setCaption(QStringLiteral("その他\r") + f.Option(op.ind).text());
  f.VSIT(1).setVisible(true);
  f.VSIT(1).setCurrentIndex(op.ind % 10);
  for (int i = 30; i <= 34; ++i) {
    if (f.hasSS(i)) f.SS(i).setVisible(false);
  }
}

void showGrid(M000F& f, int ind) {
  // SS(0) is hidden before SS(ind) is shown, so for ind 0 it ends up shown.
  f.SS(0).setVisible(false);
  f.SS(ind).setVisible(true);
  g().panel.SS(ind).clearSelection();
}

}  // namespace

void m000opt(int code) {
  M000F& f = loadedM000F();
  PanelModel& panel = g().panel;
  int ind = code;
  // Codes 3, 5 and 7 have no row of their own. Code 3 takes the option chosen on the panel, 5 and
  // 7 both select and tick option 33, and -1 means operation 0.
  if (code == 3) {
    ind = panel.optindex();
  } else if (code == 5 || code == 7) {
    ind = 33;
    panel.Option(33).setChecked(true);
  } else if (code == -1) {
    ind = 0;
  }
  const Operation* op = find(ind);
  if (op == nullptr) {
    msgwarnSelect(QStringLiteral("vqmm000"), 41, QStringLiteral("m000opt"), QStringLiteral("ind"),
                  QString::number(ind));
    return;
  }
  showControls(f, *op);
  showPanel(f, *op);
  showGrid(f, ind);
  // The box's current text goes in, so it stays as it was when no help text has this number.
  QString text = f.ImText(0).toPlainText();
  m000opttxt(ind, text);
  // The text keeps its CR LF; the box shows plain line ends.
  f.ImText(0).setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void m000opttxt(int ind, QString& text) {
  for (const HelpText& help : helpTexts()) {
    if (help.ind != ind) continue;
    QStringList lines;
    for (const char16_t* line : help.lines) lines << QString::fromUtf16(line);
    // The lines are joined with CR LF, and each {P} becomes the program name.
    text = lines.join(QStringLiteral("\r\n")).replace(QStringLiteral("{P}"), g().strProName);
    return;
  }
  msgwarnSelect(QStringLiteral("vqmm000"), 55, QStringLiteral("m000opttxt"), QStringLiteral("ind"),
                QString::number(ind));
}

void m000aba() {
  M000F& f = loadedM000F();
  const int page = f.VSIT(0).currentIndex();
  // Page 0 offers only printing, and the log page offers deleting rows and printing.
  const bool onFiles = page == 1;
  const bool onGrid = page > 0;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const bool hasText = clipboard != nullptr && !clipboard->text().isEmpty();
  for (QAction* tool : f.p001().actions()) {
    const QString name = tool->objectName();
    bool shown = true;
    bool enabled = true;
    if (name == u"p001020" || name == u"p001030" || name == u"p001050" || name == u"p001200") {
      shown = onFiles;
    } else if (name == u"p001210") {
      shown = onGrid;
    } else if (name == u"p001040") {
      shown = onFiles;
      // Paste shows on the file page but stays disabled while the clipboard holds no text.
      enabled = hasText;
    } else if (name != u"p001300") {
      msgwarnSelect(QStringLiteral("vqmm000"), 1, QStringLiteral("m000aba"),
                    QStringLiteral("abt.name"), name);
    }
    tool->setVisible(shown);
    tool->setEnabled(enabled);
  }
}

}  // namespace vqm
