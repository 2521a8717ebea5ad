// The database-files check. A database and its journal go together (src/platform/os/dbfiles.h):
// whatever in the program removes, renames, copies, links, trashes or extracts a file at a name
// does so through os/dbfiles and the helpers that call it. Any other call stands in the list of
// allowed calls, under the reason why it needs no journal's care.
//
// The check reads what the compiler made, not the text: the relocations of every object file of
// the program (each library built from src/, and app/), from the ELF files themselves. However
// the source spells a call (a namespace alias or a using-directive, a call split over lines, a
// QFile in a variable or behind a pointer, a QDir that a function returns, a function pointer,
// a table of them, a raw system call), it ends as a relocation that names the function called,
// in the code or the data of the function that calls it or takes its address. An inline or
// template function defined in the object (Qt's std::filesystem overloads, a std::function's
// invoker, an inline of ours) is looked through, in whichever object holds it: what it calls
// counts as called by the function that calls it.
//
// An entry allows the calls of one symbol from one function of one source: "source: function:
// symbol", with " xN" when it allows N calls (one without), the names as the demangler writes
// them, a function's clones (".cold", ".part.0", ".constprop.0", ...) counted as the function
// (a clone of an inline, which its callers reach by no name, as the inline itself).
// Finer than the file, so that a new call in another function of an allowed file fails, and a
// further call in an allowed function too; not by line, which the object files do not say
// once the optimiser has moved code. An entry that allows more calls than the code makes, one
// that allows none, and one under no reason fail as well. What the optimiser inlines decides
// the function a call stands in: the list is of the build that scripts/test makes
// (RelWithDebInfo), and the check of the program runs in that build only.
//
// The list has groups of lines parted by blank lines: the reason, as "#" lines, then its
// entries. `--entries` prints every call found in the list's form; a failure names the entry it
// misses or the list's line, and the object file. os/dbfiles.cpp itself is not checked.
//
// Usage: dbfiles_check OBJECTS ALLOWED    (OBJECTS: a file naming one object file a line)
//        dbfiles_check --entries OBJECTS

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cxxabi.h>
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

QTextStream out(stdout);

// The functions that act on a file at a name. A C function by its name; a C++ one by the start
// of its demangled name, so that every overload counts.
const std::set<std::string> kSystemCalls = {
    // Remove a name, or move a file to one.
    "remove", "unlink", "unlinkat", "rename", "renameat", "renameat2",
    // Give a file a further name, or put at a name a link that leads to it: its journal is
    // then looked for beside the other name.
    "link", "linkat", "symlink", "symlinkat",
    // A raw system call can be any of the above; its number is not in the symbol.
    "syscall",
    // The kernel's copies from file to file, what a copy of a whole file is made with. A copy
    // through read and write is no different from any other write and is not seen here.
    "copy_file_range", "sendfile", "sendfile64",
    // liblhasa's extraction, which writes an entry at a name, by default the entry's own.
    "lha_reader_extract",
    // Not: rmdir, which removes an empty folder only, so no file and no journal.
};

const char* const kCxxCalls[] = {
    // The inline std::filesystem overloads call these; so do Qt's own copies and links.
    "QFile::remove(",
    "QFile::rename(",
    "QFile::copy(",
    "QFile::link(",
    "QFile::moveToTrash(",
    "QDir::remove(",
    "QDir::rename(",
    "QDir::removeRecursively(",
    // Renames its temporary onto the name.
    "QSaveFile::commit(",
    "QTemporaryFile::rename(",
    "QFileSystemModel::remove(",
    // Not: QDir::rmdir and rmpath (empty folders only); the destructors of QSaveFile,
    // QTemporaryFile and QTemporaryDir, which remove only the unique name the object made.
    "std::filesystem::remove(",
    "std::filesystem::remove_all(",
    "std::filesystem::rename(",
    "std::filesystem::copy(",
    "std::filesystem::copy_file(",
    "std::filesystem::copy_symlink(",
    "std::filesystem::create_hard_link(",
    "std::filesystem::create_symlink(",
    "std::filesystem::create_directory_symlink(",
    "std::experimental::filesystem::v1::remove(",
    "std::experimental::filesystem::v1::remove_all(",
    "std::experimental::filesystem::v1::rename(",
    "std::experimental::filesystem::v1::copy(",
    "std::experimental::filesystem::v1::copy_file(",
    "std::experimental::filesystem::v1::copy_symlink(",
    "std::experimental::filesystem::v1::create_hard_link(",
    "std::experimental::filesystem::v1::create_symlink(",
    "std::experimental::filesystem::v1::create_directory_symlink(",
    // Ours: writes at the very name it is given, whatever stood there going first without its
    // journal.
    "lha::Unpacker::unpack(",
    // Ours: trashes the file alone; os::trashWithJournal takes the journal along.
    "os::moveToTrash(",
};

const QString kHelper = QStringLiteral("src/platform/os/dbfiles.cpp");

// A symbol's name without the suffix of a clone the compiler made of its function.
std::string unclone(const char* name) {
  const char* dot = name[0] == '.' ? nullptr : std::strchr(name, '.');
  return dot ? std::string(name, dot) : std::string(name);
}

std::string demangled(const std::string& name) {
  static std::map<std::string, std::string> known;
  const auto it = known.find(name);
  if (it != known.end()) return it->second;
  int status = 0;
  char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  std::string result = status == 0 && d ? std::string(d) : name;
  std::free(d);
  return known[name] = result;
}

bool actsAtAName(const std::string& name) {
  if (kSystemCalls.count(name) != 0) return true;
  if (name.rfind("_Z", 0) != 0) return false;
  const std::string d = demangled(name);
  for (const char* prefix : kCxxCalls) {
    if (d.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// What one object file's relocations say: for each function (or datum) defined in it, the
// symbols it names and how often; and which of its functions are inline or template ones,
// which every object that uses them defines again (weak).
struct ObjectFile {
  QString path;
  QString source;
  std::map<std::string, std::map<std::string, int>> names;
  std::set<std::string> weak;
};

// The source an object file of a CMake build was compiled from, as the build names it.
QString sourceOf(const QString& object) {
  const qsizetype files = object.lastIndexOf(QLatin1String("/CMakeFiles/"));
  const qsizetype dir = files < 0 ? -1 : object.indexOf(QLatin1String(".dir/"), files);
  QString source = dir < 0 ? object : object.mid(dir + 5);
  if (source.startsWith(QLatin1String("./"))) source.remove(0, 2);
  if (source.endsWith(QLatin1String(".o"))) source.chop(2);
  return source;
}

class Elf {
 public:
  explicit Elf(const QByteArray& bytes) : bytes_(bytes) {}

  template <typename T>
  const T* at(uint64_t offset, uint64_t count = 1) const {
    if (offset > uint64_t(bytes_.size()) ||
        count > (uint64_t(bytes_.size()) - offset) / sizeof(T)) {
      throw std::string("cut short or damaged");
    }
    return reinterpret_cast<const T*>(bytes_.constData() + offset);
  }
  const char* string(const Elf64_Shdr& table, uint64_t offset) const {
    if (offset >= table.sh_size) throw std::string("a name outside its table");
    const char* s = at<char>(table.sh_offset, table.sh_size) + offset;
    if (!std::memchr(s, 0, table.sh_size - offset)) throw std::string("a name without its end");
    return s;
  }

 private:
  const QByteArray& bytes_;
};

// Reads the relocations of an x86-64 or other 64-bit little-endian relocatable object.
void readObject(ObjectFile& object) {
  QFile f(object.path);
  if (!f.open(QIODevice::ReadOnly)) throw std::string("cannot be read (not built?)");
  const QByteArray bytes = f.readAll();
  const Elf elf(bytes);
  const Elf64_Ehdr& h = *elf.at<Elf64_Ehdr>(0);
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS64 ||
      h.e_ident[EI_DATA] != ELFDATA2LSB || h.e_type != ET_REL ||
      h.e_shentsize != sizeof(Elf64_Shdr)) {
    throw std::string("is no 64-bit little-endian relocatable object");
  }
  const Elf64_Shdr* first = elf.at<Elf64_Shdr>(h.e_shoff);
  const uint64_t count = h.e_shnum != 0 ? h.e_shnum : first->sh_size;
  const Elf64_Shdr* sections = elf.at<Elf64_Shdr>(h.e_shoff, count);
  const uint64_t namesAt = h.e_shstrndx == SHN_XINDEX ? first->sh_link : h.e_shstrndx;
  if (namesAt >= count) throw std::string("has no section names");
  const auto section = [&](uint64_t i) -> const Elf64_Shdr& {
    if (i >= count) throw std::string("names a section it has not");
    return sections[i];
  };

  uint64_t symtab = count;
  uint64_t extended = count;
  for (uint64_t i = 0; i < count; ++i) {
    if (sections[i].sh_type == SHT_SYMTAB) symtab = i;
    if (sections[i].sh_type == SHT_SYMTAB_SHNDX) extended = i;
  }
  if (symtab == count) return;  // nothing defined, nothing named
  const Elf64_Shdr& st = sections[symtab];
  const Elf64_Shdr& strings = section(st.sh_link);
  const uint64_t symbolCount = st.sh_size / sizeof(Elf64_Sym);
  const Elf64_Sym* symbols = elf.at<Elf64_Sym>(st.sh_offset, symbolCount);
  const uint32_t* indexes =
      extended < count ? elf.at<uint32_t>(sections[extended].sh_offset, symbolCount) : nullptr;
  const auto sectionOf = [&](uint64_t i) -> uint64_t {
    const uint16_t shndx = symbols[i].st_shndx;
    return shndx == SHN_XINDEX && indexes ? indexes[i] : shndx;
  };

  // What each section defines, by address, to find the function a relocation lies in.
  struct Defined {
    uint64_t start;
    uint64_t end;
    std::string name;
  };
  std::map<uint64_t, std::vector<Defined>> defined;
  std::vector<std::string> names(symbolCount);
  for (uint64_t i = 1; i < symbolCount; ++i) {
    const Elf64_Sym& s = symbols[i];
    names[i] = unclone(elf.string(strings, s.st_name));
    const uint64_t in = sectionOf(i);
    if (in == SHN_UNDEF || in >= SHN_LORESERVE) continue;
    const int type = ELF64_ST_TYPE(s.st_info);
    const int bind = ELF64_ST_BIND(s.st_info);
    if (type != STT_FUNC && type != STT_OBJECT) continue;
    if (bind == STB_WEAK || bind == STB_GNU_UNIQUE) object.weak.insert(names[i]);
    if (s.st_size != 0) defined[in].push_back({s.st_value, s.st_value + s.st_size, names[i]});
  }

  const Elf64_Shdr& sectionNames = section(namesAt);
  for (uint64_t r = 0; r < count; ++r) {
    const Elf64_Shdr& rs = sections[r];
    if ((rs.sh_type != SHT_RELA && rs.sh_type != SHT_REL) || rs.sh_link != symtab) continue;
    // Debugging information names code, never calls it.
    if ((section(rs.sh_info).sh_flags & SHF_ALLOC) == 0) continue;
    const std::vector<Defined>& in = defined[rs.sh_info];
    const std::string unnamed =
        std::string("(") + elf.string(sectionNames, section(rs.sh_info).sh_name) + ")";
    const bool rela = rs.sh_type == SHT_RELA;
    const uint64_t size = rela ? sizeof(Elf64_Rela) : sizeof(Elf64_Rel);
    for (uint64_t k = 0; k < rs.sh_size / size; ++k) {
      // Elf64_Rel is the head of Elf64_Rela.
      const Elf64_Rel& rel = *elf.at<Elf64_Rel>(rs.sh_offset + k * size);
      const uint64_t target = ELF64_R_SYM(rel.r_info);
      if (target == 0 || target >= symbolCount ||
          ELF64_ST_TYPE(symbols[target].st_info) == STT_SECTION) {
        continue;
      }
      const std::string* from = &unnamed;
      for (const Defined& d : in) {
        if (rel.r_offset >= d.start && rel.r_offset < d.end) {
          from = &d.name;
          break;
        }
      }
      ++object.names[*from][names[target]];
    }
  }
}

// A call as the list names it.
struct Call {
  QString source;
  QString function;
  QString symbol;
  bool operator<(const Call& o) const {
    return std::tie(source, function, symbol) < std::tie(o.source, o.function, o.symbol);
  }
};

QString text(const Call& c) {
  return c.source + QLatin1String(": ") + c.function + QLatin1String(": ") + c.symbol;
}
QString text(const Call& c, int n) {
  return n == 1 ? text(c) : text(c) + QStringLiteral(" x%1").arg(n);
}
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The calls at a name of all the objects, each with the object it stands in.
std::map<Call, std::pair<int, QString>> callsAtANameIn(std::vector<ObjectFile>& objects) {
  // The inline and template functions, looked through: what each calls, in any object.
  std::map<std::string, const std::map<std::string, int>*> inlines;
  for (const ObjectFile& o : objects) {
    for (const std::string& w : o.weak) {
      const auto it = o.names.find(w);
      if (it != o.names.end()) inlines.emplace(w, &it->second);
    }
  }
  std::map<std::string, std::set<std::string>> reach;
  std::function<const std::set<std::string>&(const std::string&)> reached =
      [&](const std::string& w) -> const std::set<std::string>& {
    const auto known = reach.find(w);
    if (known != reach.end()) return known->second;
    std::set<std::string>& r = reach[w];  // an inline that calls itself reaches nothing more
    const auto it = inlines.find(w);
    if (it == inlines.end()) return r;
    std::set<std::string> found;
    for (const auto& [name, n] : *it->second) {
      if (actsAtAName(name)) {
        found.insert(name);
      } else if (name != w && inlines.count(name) != 0) {
        const std::set<std::string>& further = reached(name);
        found.insert(further.begin(), further.end());
      }
    }
    return reach[w] = found;
  };

  std::map<Call, std::pair<int, QString>> calls;
  for (const ObjectFile& o : objects) {
    if (o.source == kHelper) continue;
    // An inline that something of its object calls is that caller's; one that nothing calls
    // (or only inlines that nothing else calls) counts for itself.
    std::set<std::string> called;
    for (const auto& [from, named] : o.names) {
      for (const auto& [name, n] : named) {
        if (name != from && o.weak.count(name) != 0) called.insert(name);
      }
    }
    std::set<std::string> seen;
    std::function<void(const std::string&)> visit = [&](const std::string& from) {
      const auto it = o.names.find(from);
      if (it == o.names.end()) return;
      for (const auto& [name, n] : it->second) {
        if (o.weak.count(name) != 0 && seen.insert(name).second) visit(name);
      }
    };
    std::vector<std::string> callers;
    for (const auto& [from, named] : o.names) {
      if (o.weak.count(from) == 0 || called.count(from) == 0) callers.push_back(from);
    }
    for (const std::string& from : callers) visit(from);
    for (const auto& [from, named] : o.names) {
      if (o.weak.count(from) != 0 && called.count(from) != 0 && seen.count(from) == 0) {
        callers.push_back(from);
      }
    }
    for (const std::string& from : callers) {
      const std::map<std::string, int>& named = o.names.at(from);
      for (const auto& [name, n] : named) {
        std::set<std::string> acts;
        if (actsAtAName(name)) {
          acts.insert(name);
        } else if (inlines.count(name) != 0) {
          acts = reached(name);
        }
        for (const std::string& a : acts) {
          auto& [total, object] = calls[{o.source, qs(demangled(from)), qs(demangled(a))}];
          total += n;
          object = o.path;
        }
      }
    }
  }
  return calls;
}

struct Allowance {
  Call call;
  int count = 1;
  int line = 0;  // in the list
};

// The entries of the list; false, after saying why, when it is not of the list's form.
bool readAllowed(const QString& path, std::vector<Allowance>& allowed) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    out << path << ": cannot be read\n";
    return false;
  }
  static const QRegularExpression kCount(QStringLiteral(R"( x([1-9]\d*)$)"));
  bool reasoned = false;
  bool ok = true;
  int number = 0;
  while (!f.atEnd()) {
    QString line = QString::fromUtf8(f.readLine()).trimmed();
    ++number;
    if (line.isEmpty()) {
      reasoned = false;
      continue;
    }
    if (line.startsWith(u'#')) {
      reasoned = true;
      continue;
    }
    Allowance a;
    a.line = number;
    if (const QRegularExpressionMatch m = kCount.match(line); m.hasMatch()) {
      a.count = m.captured(1).toInt();
      line.chop(m.capturedLength());
    }
    const qsizetype first = line.indexOf(QLatin1String(": "));
    const qsizetype last = line.lastIndexOf(QLatin1String(": "));
    if (first < 0 || last == first || !reasoned) {
      out << path << ':' << number << ": " << line
          << (!reasoned ? " -- stands under no reason" : " -- not \"source: function: symbol\"")
          << '\n';
      ok = false;
      continue;
    }
    a.call = {line.left(first), line.mid(first + 2, last - first - 2), line.mid(last + 2)};
    allowed.push_back(a);
  }
  return ok;
}

bool readObjects(const QString& list, std::vector<ObjectFile>& objects) {
  QFile f(list);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    out << list << ": cannot be read\n";
    return false;
  }
  bool ok = true;
  while (!f.atEnd()) {
    const QString path = QString::fromUtf8(f.readLine()).trimmed();
    if (path.isEmpty()) continue;
    ObjectFile o;
    o.path = path;
    o.source = sourceOf(path);
    try {
      readObject(o);
    } catch (const std::string& why) {
      out << path << ": " << qs(why) << '\n';
      ok = false;
    }
    objects.push_back(std::move(o));
  }
  if (objects.empty()) {
    out << list << ": names no object file\n";
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool listing = argc == 3 && std::strcmp(argv[1], "--entries") == 0;
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: dbfiles_check OBJECTS ALLOWED | dbfiles_check --entries OBJECTS\n");
    return 2;
  }
  std::vector<ObjectFile> objects;
  bool ok = readObjects(QFile::decodeName(argv[listing ? 2 : 1]), objects);
  const std::map<Call, std::pair<int, QString>> calls = callsAtANameIn(objects);
  if (listing) {
    for (const auto& [call, found] : calls) out << text(call, found.first) << '\n';
    return ok ? 0 : 1;
  }

  const QString list = QFile::decodeName(argv[2]);
  std::vector<Allowance> allowed;
  ok = readAllowed(list, allowed) && ok;
  std::map<Call, const Allowance*> allowing;
  for (const Allowance& a : allowed) {
    if (!allowing.emplace(a.call, &a).second) {
      out << list << ':' << a.line << ": " << text(a.call) << " -- stands twice in the list\n";
      ok = false;
    }
  }
  int total = 0;
  for (const auto& [call, found] : calls) {
    const auto [n, object] = found;
    total += n;
    const auto it = allowing.find(call);
    const int may = it == allowing.end() ? 0 : it->second->count;
    if (n > may) {
      out << text(call, n) << " -- "
          << (may == 0 ? QStringLiteral("a call at a name that goes around os/dbfiles")
                       : QStringLiteral("%1 calls, the list allows %2").arg(n).arg(may))
          << ", in " << object << '\n';
      ok = false;
    } else if (n < may) {
      out << list << ':' << it->second->line << ": " << text(call, may) << " -- allows " << may
          << " calls, the code makes " << n << ", in " << object << '\n';
      ok = false;
    }
  }
  for (const Allowance& a : allowed) {
    if (calls.count(a.call) != 0) continue;
    out << list << ':' << a.line << ": " << text(a.call, a.count) << " -- allows no call\n";
    ok = false;
  }
  if (ok) {
    out << "dbfiles: " << total << " calls at a name in " << objects.size()
        << " object files, each one the list allows\n";
  }
  return ok ? 0 : 1;
}
