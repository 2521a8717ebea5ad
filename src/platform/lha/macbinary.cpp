#include "lha/macbinary.h"

#include <algorithm>
#include <cstring>

namespace lha::detail {
namespace {

constexpr size_t kNameLength = 1;
constexpr size_t kName = 2;
constexpr size_t kNameField = 63;
constexpr size_t kDataFork = 0x53;
constexpr size_t kResourceFork = 0x57;
constexpr size_t kModified = 0x5F;
constexpr uint32_t kMacEpoch = 2082844800;  // 1904 to 1970, in seconds
constexpr uint32_t kMaxZoneDifference = 14 * 60 * 60;

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

MacBinaryFilter::MacBinaryFilter(const LHAFileHeader& h, const Sink& sink)
    : h_(h),
      sink_(sink),
      state_(h.os_type == LHA_OS_TYPE_MACOS && h.length >= kSize ? Head : Pass) {}

void MacBinaryFilter::write(const uint8_t* data, size_t n) {
  if (state_ == Head) {
    const size_t k = std::min(n, kSize - held_);
    std::memcpy(head_.data() + held_, data, k);
    held_ += k;
    data += k;
    n -= k;
    if (held_ < kSize) return;
    if (isMacBinary()) {
      state_ = Fork;
      const uint32_t dataFork = be32(&head_[kDataFork]);
      forkLeft_ = dataFork > 0 ? dataFork : be32(&head_[kResourceFork]);
    } else {
      state_ = Pass;
      sink_(head_.data(), kSize);
    }
  }
  if (state_ == Fork) {
    n = static_cast<size_t>(std::min<uint64_t>(n, forkLeft_));
    forkLeft_ -= n;
  }
  if (n > 0) sink_(data, n);
}

bool MacBinaryFilter::zero(size_t from, size_t n) const {
  return std::all_of(head_.begin() + static_cast<std::ptrdiff_t>(from),
                     head_.begin() + static_cast<std::ptrdiff_t>(from + n),
                     [](uint8_t b) { return b == 0; });
}

// The fields MacLHA leaves zero are zero, the name is the entry's, the forks fill the stream
// to its 128-byte padding, and the modification time is the entry's give or take a time
// zone (the Mac's is local). Sums wrap at 32 bits as in liblhasa.
bool MacBinaryFilter::isMacBinary() const {
  if (head_[0] != 0 || head_[0x4A] != 0 || head_[0x52] != 0 || !zero(0x63, 2) ||
      !zero(0x65, kSize - 0x65)) {
    return false;
  }
  const size_t nameLength = head_[kNameLength];
  if (h_.filename == nullptr || nameLength > kNameField || nameLength != std::strlen(h_.filename) ||
      std::memcmp(&head_[kName], h_.filename, nameLength) != 0 ||
      !zero(kName + nameLength, kNameField - nameLength)) {
    return false;
  }
  const uint32_t whole = be32(&head_[kDataFork]) + be32(&head_[kResourceFork]) + kSize;
  if (h_.length != ((whole + 0x7F) & ~uint32_t{0x7F})) return false;
  const uint32_t modified = be32(&head_[kModified]);
  if (modified < kMacEpoch) return false;
  const uint32_t t = modified - kMacEpoch;
  return (h_.timestamp > t ? h_.timestamp - t : t - h_.timestamp) <= kMaxZoneDifference;
}

}  // namespace lha::detail
