/*
 * Print preview. SheetPreview is a scroll area around PagesWidget, whose paint event calls back
 * into paintPages, so the preview keeps the layout and the widget only draws. bind converts the
 * paper to points, splits the sheet into pages with printedPages and lays them out. Any change of
 * view type, percentage, page counts, zoom or viewport size runs relayout, which picks the scale
 * and resizes the inner widget to hold the pages. P901F places the preview beside the view-type
 * choices, whose number boxes take effect on losing focus, and four buttons: print, cancel, zoom
 * in, zoom out.
 */
#include "screens/p901f.h"

#include "common/forms.h"
#include "common/placement.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vqm {
namespace {

constexpr int kGap = 10;  // pixels around and between the pages
// Each zoom in multiplies the scale shown by 1.25, and each zoom out divides it by 1.25.
constexpr double kZoomStep = 1.25;

// The pages as the preview paints them; sized by the preview.
class PagesWidget : public QWidget {
 public:
  explicit PagesWidget(const SheetPreview& preview) : preview_(preview) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The dark fill shows between the white pages that paintPages draws.
    painter.fillRect(rect(), Qt::darkGray);
    preview_.paintPages(painter);
  }

 private:
  // The scroll area owns this widget through setWidget, so the reference stays valid while it
  // paints.
  const SheetPreview& preview_;
};

}  // namespace

SheetPreview::SheetPreview(QWidget* parent) : QScrollArea(parent) {
  setWidget(new PagesWidget(*this));
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
}

void SheetPreview::bind(const ui::Sheet& sheet, const SheetPrintSettings& settings,
                        const PaperGeometry& paper) {
  sheet_ = &sheet;
  // The settings are copied, so later changes to the print window's SSPrint do not change these
  // pages; the sheet is only pointed to and must outlive the binding.
  settings_ = settings;
  // The preview works in points: the same page at 72 units an inch.
  paper_ = {paper.size * (72 / paper.dpi), 72};
  // Pages are computed only here; view changes just rescale them.
  pages_ = printedPages(sheet, settings_, paper_);
  relayout();
}

void SheetPreview::setViewType(int type) {
  viewType_ = type;
  // Choosing a view type drops any zoom, so that type's own scale applies again.
  zoom_ = 0;
  relayout();
}

void SheetPreview::setZoomPercentage(int percent) {
  // percent_ has no effect while zoom_ is set, until a view type is chosen again.
  percent_ = percent;
  relayout();
}

void SheetPreview::setPagesAcross(int count) {
  // Counts stay within 1 to 10, the same range as the spin boxes.
  across_ = std::clamp(count, 1, 10);
  relayout();
}

void SheetPreview::setPagesDown(int count) {
  down_ = std::clamp(count, 1, 10);
  relayout();
}

void SheetPreview::setZoomState(int state) {
  if (state != 1 && state != 2) return;
  // Starts from the scale shown, so zooming in from a fitted 0.8 gives 1.0. The result stays
  // within 0.05 to 20 and replaces the view type's scale until setViewType.
  zoom_ = std::clamp(state == 1 ? scale_ * kZoomStep : scale_ / kZoomStep, 0.05, 20.0);
  relayout();
}

double SheetPreview::fittedScale() const {
  // Each side counts as at least 1 point, so the divisions below never divide by zero.
  const double pw = std::max(1.0, paper_.size.width());
  const double ph = std::max(1.0, paper_.size.height());
  const double vw = viewport()->width();
  const double vh = viewport()->height();
  // Pixels per point at the screen's resolution; 96 dpi gives 1.333, showing the page at its
  // printed size.
  const double actual = logicalDpiX() / 72.0;
  switch (viewType_) {
    case ViewNormalSize:
      return actual;
    case ViewPercentage:
      // An empty or zero percentage shows the smallest page rather than none.
      return std::max(1, percent_) / 100.0 * actual;
    // A viewport 800 wide and a 595-point page give (800 - 20) / 595 ≈ 1.31.
    case ViewPageWidth:
      return (vw - 2 * kGap) / pw;
    case ViewPageHeight:
      return (vh - 2 * kGap) / ph;
    case ViewMultiplePages:
      // across pages with their across + 1 gaps must fit the width, and down pages must fit the
      // height; the smaller scale satisfies both.
      return std::min((vw - (across_ + 1) * kGap) / (across_ * pw),
                      (vh - (down_ + 1) * kGap) / (down_ * ph));
    default:
      // ViewWholePage and any other type fit one whole page in the viewport.
      return std::min((vw - 2 * kGap) / pw, (vh - 2 * kGap) / ph);
  }
}

void SheetPreview::relayout() {
  // A floor of 0.01 keeps a viewport smaller than the gaps from giving a zero or negative scale.
  scale_ = std::max(0.01, zoom_ > 0 ? zoom_ : fittedScale());
  const int cols = columns();
  // Rows round up: 5 pages in 2 columns take 3 rows.
  const int rows = (pageCount() + cols - 1) / cols;
  const int w =
      static_cast<int>(std::ceil(cols * paper_.size.width() * scale_)) + (cols + 1) * kGap;
  // With no pages the widget is still one page tall.
  const int h = static_cast<int>(std::ceil(std::max(1, rows) * paper_.size.height() * scale_)) +
                (rows + 1) * kGap;
  widget()->resize(w, h);
  widget()->update();
}

int SheetPreview::pagesInView() const {
  const double pw = paper_.size.width() * scale_ + kGap;
  const double ph = paper_.size.height() * scale_ + kGap;
  // Each page takes its scaled size plus one gap, after the leading gap. 1e-6 keeps an exact fit
  // from truncating down, and across never exceeds the columns laid out.
  const int across = std::min(columns(), int((viewport()->width() - kGap) / pw + 1e-6));
  const int down = int((viewport()->height() - kGap) / ph + 1e-6);
  return std::min(pageCount(), across * down);
}

void SheetPreview::paintPages(QPainter& painter) const {
  // Nothing is drawn before bind.
  if (sheet_ == nullptr) return;
  const int cols = columns();
  const QSizeF size = paper_.size * scale_;
  for (int i = 0; i < pageCount(); ++i) {
    // Page i sits in column i % cols and row i / cols, matching the size relayout gave the widget.
    const QPointF at(kGap + (i % cols) * (size.width() + kGap),
                     kGap + (i / cols) * (size.height() + kGap));
    const QRectF page(at, size);
    painter.fillRect(page, Qt::white);
    // save and restore keep each page's clip, translation and scale from reaching the next page.
    painter.save();
    painter.setClipRect(page);
    painter.translate(at);
    // After scaling, paintPage draws in points, the same units the pages were split in.
    painter.scale(scale_, scale_);
    paintPage(painter, *sheet_, settings_, paper_, pages_[std::size_t(i)]);
    painter.restore();
  }
}

void SheetPreview::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Fitted scales depend on the viewport, so every resize lays out again.
  relayout();
}

P901F::P901F(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
  // Designed at 11880 x 7590 twips.
  resize(11880 / 15, 7590 / 15);

  auto* typeBox = new QVBoxLayout;
  // Captions follow PreviewViewType, so a button's index is the view type it sets.
  const QStringList captions = {QStringLiteral("全体"),      QStringLiteral("標準"),
                                QStringLiteral("ﾊﾟｰｾﾝﾄ"),    QStringLiteral("ﾍﾟｰｼﾞ幅"),
                                QStringLiteral("ﾍﾟｰｼﾞ高さ"), QStringLiteral("ﾏﾙﾁ ")};
  for (int i = 0; i < 6; ++i) {
    QRadioButton& option = optPageType[std::size_t(i)];
    option.setText(captions[i]);
    typeBox->addWidget(&option);
    // clicked fires only on user clicks, so the setChecked below does not run pageTypeClicked;
    // clicking the checked button again still resets the zoom.
    connect(&option, &QRadioButton::clicked, this, [this, i] { pageTypeClicked(i); });
  }
  optPageType[0].setChecked(true);
  // 0 is allowed; fittedScale shows it as 1 percent.
  txtPercent.setRange(0, 100);
  txtPercent.setValue(100);
  // Index 3 places the percentage box right under ﾊﾟｰｾﾝﾄ, the third button.
  typeBox->insertWidget(3, &txtPercent);
  auto* multi = new QHBoxLayout;
  for (QSpinBox* box : {&txtMultiCntV, &txtMultiCntH}) {
    box->setRange(1, 10);
    box->setValue(1);
    multi->addWidget(box);
  }
  typeBox->addLayout(multi);
  // The number boxes start disabled and act through eventFilter when they lose focus.
  for (QSpinBox* box : {&txtPercent, &txtMultiCntV, &txtMultiCntH}) {
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->installEventFilter(this);
    box->setEnabled(false);
  }

  auto* side = new QVBoxLayout;
  const QStringList buttons = {QStringLiteral("印刷"), QStringLiteral("ｷｬﾝｾﾙ"),
                               QStringLiteral("拡大"), QStringLiteral("縮小")};
  for (int i = 0; i < 4; ++i) {
    VSEBtn(i).setCaption(buttons[i]);
    VSEBtn(i).onMouseUp = [this, i](int button, int shift, int x, int y) {
      VSEBtn_MouseUp(i, button, shift, x, y);
    };
    side->addWidget(&VSEBtn(i));
  }
  auto* types = new QGroupBox(this);
  types->setLayout(typeBox);
  side->addWidget(types);
  side->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(&SSP, 1);
  layout->addLayout(side);
  captionhide(*this);
}

void P901F::pageTypeClicked(int index) {
  SSP.setViewType(index);
  // Each number box is enabled only for the view type it feeds.
  txtPercent.setEnabled(index == ViewPercentage);
  txtMultiCntV.setEnabled(index == ViewMultiplePages);
  txtMultiCntH.setEnabled(index == ViewMultiplePages);
}

bool P901F::eventFilter(QObject* watched, QEvent* event) {
  // A typed value takes effect when its box loses the focus, not while typing.
  if (event->type() == QEvent::FocusOut) {
    // The filter is installed only on the three spin boxes, so the cast holds.
    auto* box = static_cast<QSpinBox*>(watched);
    // interpretText commits text not yet accepted, so value() returns what is shown.
    box->interpretText();
    if (box == &txtPercent) SSP.setZoomPercentage(box->value());
    // H feeds pages across, V pages down.
    if (box == &txtMultiCntH) SSP.setPagesAcross(box->value());
    if (box == &txtMultiCntV) SSP.setPagesDown(box->value());
  }
  return QDialog::eventFilter(watched, event);
}

void P901F::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  if (Index < 0 || Index > 3) {
    msgwarnSelect(QStringLiteral("vqmp901"), 1, QStringLiteral("vsebtn_mouseup"),
                  QStringLiteral("index"), QString::number(Index));
    return;
  }
  if (!releasedOnButton(Button, X, Y, VSEBtn(Index))) return;
  switch (Index) {
    case 0:
      // The print window checks Cancel after exec and prints when it is false.
      Cancel = false;
      accept();
      break;
    case 1:
      reject();
      break;
    default:
      // Index 2 zooms in, index 3 zooms out.
      SSP.setZoomState(Index == 2 ? 1 : 2);
  }
}

void P901F::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  formminsize(this, 6000, 8000);
}

void P901F::done(int result) {
  // P901 is the section P900F::preview passes to forml when it opens this window.
  formu(this, QStringLiteral("P901"));
  QDialog::done(result);
}

}  // namespace vqm
