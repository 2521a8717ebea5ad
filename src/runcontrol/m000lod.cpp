#include "runcontrol/m000lod.h"

#include "common/forms.h"
#include "common/state.h"
#include "runcontrol/m000f.h"

#include <QAction>

#include <vector>

namespace vqm {
namespace {

struct Column {
  const char16_t* heading;
  int width;  // twips
};

constexpr const char16_t* kArrow = u" ";

// The columns of the grids with more than one; the arrow column has the blank heading.
std::vector<Column> columnsOf(int ind) {
  switch (ind) {
    case 0:
      return {{u"ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", 3600}, {u"ﾒﾝﾃﾅﾝｽﾃｰﾌﾞﾙ", 2400}, {kArrow, 540},
              {u"標準ﾃﾞｰﾀ", 3600},   {u"標準ﾃｰﾌﾞﾙ", 2400},   {u"ﾕｰｻﾞｰﾃﾞｰﾀ", 3600},
              {u"ﾕｰｻﾞｰﾃｰﾌﾞﾙ", 2400}};
    case 1:
      return {{u"新標準ﾃﾞｰﾀ", 4380}, {kArrow, 540}, {u"標準ﾃﾞｰﾀ", 4380}, {u"ﾕｰｻﾞｰﾃﾞｰﾀ", 4380}};
    case 2:
      return {{u"ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", 3600}, {u"ﾒﾝﾃﾅﾝｽﾃｰﾌﾞﾙ", 1245}, {kArrow, 540},
              {u"標準ﾃﾞｰﾀ", 3600},   {u"ﾕｰｻﾞｰﾃﾞｰﾀ", 3600},   {u"ﾕｰｻﾞｰﾃｰﾌﾞﾙ", 1245}};
    case 6:
      return {{u"地区ﾃﾞｰﾀ", 4380}, {kArrow, 540}, {u"標準ﾃﾞｰﾀ", 4380}, {u"ﾕｰｻﾞｰﾃﾞｰﾀ", 4380}};
    default:
      return {};
  }
}

// The heading of a one-column grid; nullptr for an index that has none.
const char16_t* oneColumnHeading(int ind) {
  switch (ind) {
    case 4:
    case 30:
    case 33:
      return u"ﾃﾞｰﾀ";
    case 31:
      return u"ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ";
    case 32:
      return u"ﾒﾝﾃﾅﾝｽﾌｧｲﾙ･ﾃﾞｰﾀ";
    case 34:
      return u"標準ﾃﾞｰﾀ";
    default:
      return nullptr;
  }
}

void layOut(ui::Sheet& grid, const std::vector<Column>& columns) {
  grid.setReDraw(false);
  // The sheet keeps widths only of the columns it has, so the count comes first.
  grid.setMaxCols(static_cast<int>(columns.size()));
  int col = 0;
  for (const Column& column : columns) {
    ++col;
    grid.setColWidthTwips(col, column.width);
    grid.SetText(col, 0, QString::fromUtf16(column.heading));
    if (column.heading == kArrow) grid.setColumnStatic(col, QStringLiteral("→"), Qt::AlignCenter);
  }
  grid.setReDraw(true);
}

void layOutOneColumn(ui::Sheet& grid, int ind) {
  const char16_t* heading = oneColumnHeading(ind);
  if (heading == nullptr) {
    msgwarnSelect(QStringLiteral("vqmm000"), 34, QStringLiteral("m000lod"), QStringLiteral("i0"),
                  QString::number(ind));
  }
  layOut(grid, {{heading != nullptr ? heading : u"", 9300}});
}

void prepare(ui::Sheet& grid, int ind) {
  grid.setMaxRows(1);
  grid.setTypeEditLen(ui::Sheet::kEditLen);
  if (ind == 0 || ind == 1 || ind == 2 || ind == 6) {
    layOut(grid, columnsOf(ind));
  } else {
    layOutOneColumn(grid, ind);
  }
}

// The pictures of the browse buttons and of the grid popup's tools (positions in the
// window's image list).
void putPictures(M000F& f) {
  for (VseButton* button : f.browseButtons()) button->setIcon(f.ImageList(2));
  const std::pair<const char*, int> tools[] = {{"p001020", 3},    {"p001030", 4}, {"p001040", 5},
                                               {"p001050", 6},    {"p001200", 7}, {"p001210", 8},
                                               {"p001300010", 10}};
  for (const auto& [name, picture] : tools) {
    if (auto* tool = f.p001().findChild<QAction*>(QLatin1String(name))) {
      tool->setIcon(f.ImageList(picture));
    }
  }
}

}  // namespace

void m000lod() {
  M000F& f = loadedM000F();
  // The page buttons show these tabs when they switch pages.
  f.VSIT(0).setTabVisible(1, false);
  f.VSIT(0).setTabVisible(2, false);
  switch (f.Lab0) {
    case -1:
    case 0:
      prepare(g().panel.SS(0), 0);
      break;
    case 1:
    case 2:
    case 4:
    case 6:
      f.loadSS(f.Lab0);
      prepare(g().panel.SS(f.Lab0), f.Lab0);
      break;
    case 3:
    case 5:
    case 7:
      for (int i = 30; i <= 34; ++i) {
        f.loadSS(i);
        prepare(g().panel.SS(i), i);
      }
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 33, QStringLiteral("m000lod"),
                    QStringLiteral("m000f.lab0"), QString::number(f.Lab0));
  }
  putPictures(f);
}

}  // namespace vqm
