// The program's own main is checked like every library.

#include <QFile>

#include <filesystem>

int main(int argc, char** argv) {
  if (argc > 2) std::filesystem::rename(argv[1], argv[2]);
  return argc > 1 && QFile::remove(QFile::decodeName(argv[1])) ? 0 : 1;
}
