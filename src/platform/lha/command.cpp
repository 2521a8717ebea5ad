/*
 * Turns one command line into a Command and carries it out. tokenize splits the line into tokens,
 * parseCommand matches them against the forms listed in command.h, and run passes the filled
 * fields to the lha.h function for that action. Any line that does not fit throws through bad().
 */
#include "lha/command.h"

#include "lha/lha.h"

#include <vector>

namespace lha {
namespace {

// quoted keeps "-n" written in quotes from matching the switch -n.
struct Token {
  QString text;
  bool quoted = false;
};

[[noreturn]] void bad(const QString& line) {
  throw Error(ErrorKind::BadCommand, QStringLiteral("ｺﾏﾝﾄﾞ[%1]は解釈できません。").arg(line));
}

bool isSpace(QChar c) { return c == u' ' || c == u'\t'; }

std::vector<Token> tokenize(const QString& line) {
  std::vector<Token> tokens;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (true) {
    while (i < n && isSpace(line[i])) ++i;
    if (i == n) break;
    Token t;
    // A quoted token must be closed and followed by a space, a tab or the end: "a b" gives one
    // token, a b, while "a"b is rejected.
    if (line[i] == u'"') {
      const qsizetype close = line.indexOf(u'"', i + 1);
      if (close < 0) bad(line);
      t.text = line.mid(i + 1, close - i - 1);
      t.quoted = true;
      i = close + 1;
      if (i < n && !isSpace(line[i])) bad(line);
    } else {
      const qsizetype start = i;
      while (i < n && !isSpace(line[i])) ++i;
      t.text = line.mid(start, i - start);
      if (t.text.contains(u'"')) bad(line);
    }
    tokens.push_back(t);
  }
  return tokens;
}

bool isWord(const Token& t, const char* word) { return !t.quoted && t.text == QLatin1String(word); }
bool isPath(const Token& t) { return t.quoted && !t.text.isEmpty(); }
// A name may be quoted, or unquoted if it does not start with '-', so that a switch such as -ncm
// is never taken as a name.
bool isName(const Token& t) { return !t.text.isEmpty() && (t.quoted || !t.text.startsWith(u'-')); }

}  // namespace

Command parseCommand(const QString& line) {
  const std::vector<Token> t = tokenize(line);
  // Every form has a command word, a quoted archive and a second quoted path.
  if (t.size() < 4 || !isPath(t[1]) || !isPath(t[2])) bad(line);
  Command c;
  c.archive = t[1].text;
  if (isWord(t[0], "a")) {
    const bool plain = t.size() == 4 && isWord(t[3], "-n");
    const bool keep = t.size() == 5 && isWord(t[3], "-d1") && isWord(t[4], "-n");
    if (!plain && !keep) bad(line);
    c.action = Command::Action::Add;
    c.file = t[2].text;
    return c;
  }
  if (isWord(t[0], "n")) {
    const Token& s = t[3];
    if (t.size() != 4 || s.quoted || !s.text.startsWith(QLatin1String("-ngr")) ||
        s.text.size() == 4) {
      bad(line);
    }
    c.action = Command::Action::Rename;
    c.file = t[2].text;
    c.newName = s.text.mid(4);
    return c;
  }
  if (isWord(t[0], "E")) {
    c.action = Command::Action::Extract;
    c.folder = t[2].text;
    // pattern stays empty here, which means every entry.
    if (t.size() == 4 && isWord(t[3], "-ncm")) return c;
    if (t.size() == 5 && isName(t[3]) && isWord(t[4], "-ncm")) {
      c.pattern = t[3].text;
      return c;
    }
    if (t.size() == 6 && isWord(t[3], "-ncm") && isWord(t[4], "-jtz1") && isName(t[5])) {
      c.pattern = t[5].text;
      return c;
    }
  }
  // Reached for unknown command words and for E lines of any other shape.
  bad(line);
}

void run(const Command& command) {
  switch (command.action) {
    case Command::Action::Add:
      addFile(command.archive, command.file);
      return;
    case Command::Action::Rename:
      renameEntry(command.archive, command.file, command.newName);
      return;
    case Command::Action::Extract:
      extract(command.archive, command.folder, command.pattern);
      return;
  }
}

}  // namespace lha
