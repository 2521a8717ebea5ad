#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTextStream(stdout) << "VQM を起動しました。\n";
  return 0;
}
