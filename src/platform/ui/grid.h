#pragma once

#include "ui/sheet.h"

#include <QColor>
#include <QTableView>

#include <memory>
#include <vector>

namespace ui {

class GridDelegate;

// The widget that shows and edits one sheet (ui/sheet.h): its own, or one bound to it. What
// the user types, selects or activates lands in the sheet; what code sets in the sheet shows.
// The sheet's sizes in twips, operation mode and redraw switch rule the display.
class Grid : public QTableView {
 public:
  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;

  Sheet& sheet() const { return *sheet_; }
  // Shows `sheet` from now on; when that sheet goes, the grid shows its own again.
  void bind(Sheet& sheet);

  // The colour of the heading cells (the focus helpers change it).
  QColor shadowColor() const { return shadow_; }
  void setShadowColor(const QColor& color);

 private:
  void showOperationMode();
  void showColWidth(int col);
  void showRowHeight(int row);
  void fitColumn(int col);
  void showSizes();

  std::unique_ptr<GridDelegate> delegate_;
  std::unique_ptr<Sheet> own_;
  Sheet* sheet_ = nullptr;
  std::vector<QMetaObject::Connection> bound_;
  QColor shadow_;
  bool showing_ = false;  // sizes going from the sheet to the display, not back
};

// Twips per pixel of the screen, as the tool's sizes assume.
inline constexpr int kTwipsPerPixel = 15;

}  // namespace ui
