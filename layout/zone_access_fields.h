// Slot functions of the zone access table over one field of a zone's
// record: find maps a zone id to its record (null when unknown), field a
// record to the field. Shared by the flavours, whose records differ.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tvk {

template <auto find, auto field>
int ZatGetField(int32_t id, int32_t* v) {
  auto* r = find(id);
  return r ? (*v = field(*r), 0) : -1;
}

template <auto find, auto field>
int ZatSetField(int32_t id, int32_t v) {
  auto* r = find(id);
  if (!r) return -1;
  field(*r) = static_cast<std::remove_reference_t<decltype(field(*r))>>(v);
  return 0;
}

// A bit of the record's flag word; unknown for an unknown id.
template <auto find, int bit, int unknown>
int ZatGetFlagBit(int32_t id) {
  const auto* r = find(id);
  return r ? static_cast<int>((r->flags >> bit) & 1) : unknown;
}

template <auto find, int bit>
int ZatSetFlagBit(int32_t id, int32_t on) {
  auto* r = find(id);
  if (!r) return -1;
  if (on) r->flags |= 1u << bit;
  else r->flags &= ~(1u << bit);
  return 0;
}

}  // namespace tvk
