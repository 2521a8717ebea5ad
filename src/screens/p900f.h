#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
class Sheet;
}

namespace vqm {

// The sheet-print window: the caller hands it the sheet (SS) and the page header.
class P900F : public QDialog {
 public:
  explicit P900F(QWidget* parent = nullptr);

  ui::Sheet* SS = nullptr;  // the sheet to print; not owned
  bool Cancel = true;       // false only after a print

 private:
  QVBoxLayout layout_;

 public:
  QLineEdit PrintHeader;
  QPushButton cancelButton;
};

}  // namespace vqm
