#pragma once

#include <cstddef>
#include <cstdint>

namespace lha::detail {

// The CRC-16 of LHA data (polynomial 0x8005 reflected, start 0), eight bytes at a time so that
// storing an incompressible file costs little more than copying it.
class Crc16 {
 public:
  void update(const uint8_t* data, size_t size);
  uint16_t value() const { return crc_; }

  // The CRC of a level-2 header is the same function over the header bytes.
  static uint16_t of(const uint8_t* data, size_t size) {
    Crc16 c;
    c.update(data, size);
    return c.value();
  }

 private:
  uint16_t crc_ = 0;
};

}  // namespace lha::detail
