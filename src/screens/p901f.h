#pragma once

// The print preview "ﾌﾟﾚﾋﾞｭｰ": the pages the sheet-print window would print, painted by the
// same code as the print, with a choice of how they are laid out and zoomed. "印刷" clears
// Cancel and closes; the print window then prints.

#include "common/vsebutton.h"
#include "screens/sheetprint.h"

#include <QDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>

#include <array>

namespace vqm {

enum PreviewViewType : int {
  ViewWholePage = 0,
  ViewNormalSize = 1,
  ViewPercentage = 2,
  ViewPageWidth = 3,
  ViewPageHeight = 4,
  ViewMultiplePages = 5,
};

// The preview control: the pages in rows of `columns` across, scaled by the view type.
class SheetPreview : public QScrollArea {
 public:
  explicit SheetPreview(QWidget* parent = nullptr);

  void bind(const ui::Sheet& sheet, const SheetPrintSettings& settings, const PaperGeometry& paper);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  const std::vector<SheetPage>& pages() const { return pages_; }

  void setViewType(int type);
  int viewType() const { return viewType_; }
  void setZoomPercentage(int percent);
  void setPagesAcross(int count);
  void setPagesDown(int count);
  // 1 zooms in, 2 zooms out, from the scale shown.
  void setZoomState(int state);

  // Screen pixels per point of paper, and how many pages a row holds.
  double scale() const { return scale_; }
  int columns() const { return viewType_ == ViewMultiplePages ? across_ : 1; }
  // How many whole pages the viewport shows at once.
  int pagesInView() const;
  QSizeF pageSize() const { return paper_.size; }

  void paintPages(QPainter& painter) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  double fittedScale() const;

  const ui::Sheet* sheet_ = nullptr;
  SheetPrintSettings settings_;
  PaperGeometry paper_;  // in points
  std::vector<SheetPage> pages_;
  int viewType_ = ViewWholePage;
  int percent_ = 100;
  int across_ = 1;
  int down_ = 1;
  double zoom_ = 0;  // set by zoom in or out; 0 follows the view type
  double scale_ = 1;
};

class P901F : public QDialog {
 public:
  explicit P901F(QWidget* parent = nullptr);

  bool Cancel = true;

  void bind(const ui::Sheet& sheet, const SheetPrintSettings& settings,
            const PaperGeometry& paper) {
    SSP.bind(sheet, settings, paper);
  }

  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);
  VseButton& VSEBtn(int index) { return buttons_.at(static_cast<std::size_t>(index)); }

  SheetPreview SSP;
  std::array<QRadioButton, 6> optPageType;
  QSpinBox txtPercent;
  QSpinBox txtMultiCntV;
  QSpinBox txtMultiCntH;

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void pageTypeClicked(int index);

  std::array<VseButton, 4> buttons_;
};

}  // namespace vqm
