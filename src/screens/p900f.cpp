#include "screens/p900f.h"

namespace vqm {

P900F::P900F(QWidget* parent) : QDialog(parent), cancelButton(QStringLiteral("ｷｬﾝｾﾙ")) {
  setWindowTitle(QStringLiteral("シート印刷"));
  layout_.addWidget(&PrintHeader);
  layout_.addWidget(&cancelButton);
  setLayout(&layout_);
  connect(&cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

}  // namespace vqm
