#include "db/internal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QCryptographicHash>

#include <map>
#include <mutex>
#include <utility>

namespace db {
namespace detail {
namespace {

// SQLCipher 4's default key derivation, so that its own tools open our files with the
// passphrase alone.
constexpr int kKdfIterations = 256000;
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;

// Deriving a key costs about as much as a whole open; the tool opens the same files many
// times in a run. A memo of a pure function, so it changes no behaviour and may be shared
// by the whole process.
struct KeyMemo {
  std::mutex mutex;
  std::map<std::pair<QByteArray, QByteArray>, QByteArray> keys;  // (password hash, salt)
  std::map<QByteArray, QByteArray> creationSalts;                // password hash
  int derivations = 0;
};

KeyMemo& memo() {
  static KeyMemo m;
  return m;
}

}  // namespace

// Keyed by a hash so that the process keeps no second plain copy of passwords.
QByteArray passwordId(const QString& password) {
  return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray rawKeyFor(const QString& password, const QByteArray& salt) {
  KeyMemo& m = memo();
  std::lock_guard lock(m.mutex);
  const auto id = std::make_pair(passwordId(password), salt);
  const auto it = m.keys.find(id);
  if (it != m.keys.end()) return it->second;
  const QByteArray pass = password.toUtf8();
  QByteArray key(kKeyBytes, '\0');
  PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                    reinterpret_cast<const unsigned char*>(salt.constData()),
                    static_cast<int>(salt.size()), kKdfIterations, EVP_sha512(), kKeyBytes,
                    reinterpret_cast<unsigned char*>(key.data()));
  ++m.derivations;
  m.keys.emplace(id, key);
  return key;
}

QByteArray creationSaltFor(const QString& password) {
  KeyMemo& m = memo();
  std::lock_guard lock(m.mutex);
  QByteArray& salt = m.creationSalts[passwordId(password)];
  if (salt.isEmpty()) {
    salt.resize(kSaltBytes);
    RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes);
  }
  return salt;
}

QString rawKeyPragmaValue(const QByteArray& key, const QByteArray& salt) {
  return QStringLiteral("x'%1%2'").arg(QString::fromLatin1(key.toHex()),
                                       QString::fromLatin1(salt.toHex()));
}

}  // namespace detail

int keyDerivationCount() {
  auto& m = detail::memo();
  std::lock_guard lock(m.mutex);
  return m.derivations;
}

}  // namespace db
