// Child process of the settings tests: settings_writer <user folder> <system folder>
// <application> <section> <key prefix> <count>. Saves <prefix>0 .. <prefix><count - 1>, each
// with the value "<prefix>value<i>", one write at a time, as another program of the suite would.

#include "settings/store.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: settings_writer <user> <system> <application> <section> <prefix> "
                 "<count>\n");
    return 2;
  }
  const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
  settings::Store store(settings::Locations{arg(1), arg(2)});
  const QString prefix = arg(5);
  const int count = arg(6).toInt();
  try {
    for (int i = 0; i < count; ++i) {
      const QString n = QString::number(i);
      store.SaveSetting(arg(3), arg(4), prefix + n, prefix + QStringLiteral("value") + n);
    }
  } catch (const settings::Error& e) {
    std::fprintf(stderr, "settings_writer: %d %s\n", e.number(),
                 e.description().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
