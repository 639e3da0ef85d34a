// Little-endian numbers in byte strings, written and read by explicit shifts
// so that the files are the same on every machine.
#pragma once

#include <cstdint>

namespace wosnet {

inline void PutU16(char* at, uint32_t v) {
  at[0] = static_cast<char>(v & 0xFF);
  at[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(char* at, uint32_t v) {
  PutU16(at, v & 0xFFFF);
  PutU16(at + 2, v >> 16);
}
inline uint32_t GetU16(const char* at) {
  return static_cast<uint8_t>(at[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(at[1])) << 8);
}
inline uint32_t GetU32(const char* at) { return GetU16(at) | (GetU16(at + 2) << 16); }

}  // namespace wosnet
