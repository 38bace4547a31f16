// Property tables: the generic operations over PropTableRow tables, the
// init-parameter table and record, and the region property rows.
#include "core/prop_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/memory.h"
#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Reads and writes fields of plain records through table rows that give each field's type and byte
// offset. A request is resolved by PropTableFind, checked against the row, and then carried out by
// the small load and store helpers, so the same code serves any record whose table describes it.
// The init parameters pair such a table with a static record here, while for regions only the rows
// are kept and the caller brings the record. Table and record must belong together, since nothing
// checks an offset against the base it is given.
char* FieldAt(void* base, const PropTableRow& row) { return static_cast<char*>(base) + row.offset; }
const char* FieldAt(const void* base, const PropTableRow& row) {
  return static_cast<const char*>(base) + row.offset;
}

// Copying bytes avoids any assumption about the type or alignment found at base plus offset.
int32_t LoadInt(const void* base, const PropTableRow& row) {
  int32_t v;
  std::memcpy(&v, FieldAt(base, row), sizeof v);
  return v;
}
void StoreInt(void* base, const PropTableRow& row, int32_t v) {
  std::memcpy(FieldAt(base, row), &v, sizeof v);
}

void* LoadPtr(const void* base, const PropTableRow& row) {
  void* p;
  std::memcpy(&p, FieldAt(base, row), sizeof p);
  return p;
}
void StorePtr(void* base, const PropTableRow& row, void* p) { std::memcpy(FieldAt(base, row), &p, sizeof p); }

bool IsPointerType(int32_t type) { return type >= kPropPtr4 && type <= kPropPtr6; }

// A persistent copy of at most n characters of s (stopping at its NUL),
// zero-filled to n + 1 bytes; null when the pool cannot give it.
char* StringCopy(const char* s, size_t n) {
  auto* copy = static_cast<char*>(MemAllocPersistent(n + 1));
  if (!copy) return nullptr;
  // strnlen looks at no more than n characters, so a source of that length needs no NUL. For "abc"
  // with n = 5, three characters are copied and the remaining three of the six bytes are zeroed.
  const size_t len = strnlen(s, n);
  std::memcpy(copy, s, len);
  std::memset(copy + len, 0, n + 1 - len);
  return copy;
}

}  // namespace

// The walk relies on the end row, as no row count is passed. Asking for kPropTableEnd itself gives
// null, because the loop stops before comparing that row.
PropTableRow* PropTableFind(int32_t id, PropTableRow* table) {
  for (PropTableRow* row = table; row->id != kPropTableEnd; ++row)
    if (row->id == id) return row;
  return nullptr;
}

int PropTableSet(const PropRecord& request, PropTableRow* table, void* base) {
  if (request.id == 0) return kOk;
  PropTableRow* row = PropTableFind(request.id, table);
  if (!row) return kErrPropertyId;
  // The guard is tested before any field is touched, so a refused set leaves the old string or
  // pointer alive.
  if (row->guardMask & StateWord()) return kErrState;
  if (row->type == kPropInt) {
    StoreInt(base, *row, request.value);
    return kOk;
  }
  if (row->type == kPropString) {
    // The copy is made before the old string is freed: the request may
    // point at the stored string itself.
    const bool wanted = request.length >= 1 && request.ptr;
    // A length below 1 or a null pointer is a request to clear the string: copy stays null and the
    // result is still kOk.
    char* copy = wanted
                     ? StringCopy(static_cast<const char*>(request.ptr), static_cast<size_t>(request.length))
                     : nullptr;
    MemFree(LoadPtr(base, *row));
    StorePtr(base, *row, copy);
    return wanted && !copy ? kErrNoMemory : kOk;
  }
  if (IsPointerType(row->type)) {
    void* old = LoadPtr(base, *row);
    // Setting the pointer that is already stored must not run the destructor, or the record would
    // keep an object that has just been destroyed.
    if (old && old != request.ptr && row->destructor) row->destructor(old);
    StorePtr(base, *row, request.ptr);
    return kOk;
  }
  return kErrPropertyId;
}

int PropTableGet(PropRecord& request, PropTableRow* table, void* base) {
  if (request.id == 0) return kOk;
  PropTableRow* row = PropTableFind(request.id, table);
  if (!row) return kErrPropertyId;
  if (row->type == kPropInt) {
    request.value = LoadInt(base, *row);
  } else if (row->type == kPropString) {
    const auto* s = static_cast<const char*>(LoadPtr(base, *row));
    if (request.length >= 1 && s && request.ptr) {
      // n counts the NUL. For "abc" and a buffer of 3, n is min(4, 3) = 3, so "ab" and a NUL are
      // written; a buffer of 10 gives n = 4 and the whole text.
      const size_t n = std::min(std::strlen(s) + 1, static_cast<size_t>(request.length));
      auto* buffer = static_cast<char*>(request.ptr);
      std::memcpy(buffer, s, n - 1);
      buffer[n - 1] = '\0';
      request.length = static_cast<int32_t>(n);
    } else {
      request.length = 0;
    }
  } else if (IsPointerType(row->type)) {
    request.ptr = LoadPtr(base, *row);
  }
  return kOk;
}

// A result of 0 is ambiguous: it may be a stored zero, a null pointer or an id that was not found.
intptr_t PropTableRaw(int32_t id, PropTableRow* table, const void* base) {
  if (id == 0 || !base) return 0;
  const PropTableRow* row = PropTableFind(id, table);
  if (!row) return 0;
  if (row->type == kPropInt) return LoadInt(base, *row);
  return reinterpret_cast<intptr_t>(LoadPtr(base, *row));
}

int PropTableSetDestructor(int32_t id, PropTableRow* table, PropDestructor fn) {
  if (id == 0) return kOk;
  PropTableRow* row = PropTableFind(id, table);
  if (!row) return kErrPropertyId;
  row->destructor = fn;
  return kOk;
}

bool PropTableCopyField(int32_t id, PropTableRow* table, const void* source, void* destination) {
  if (id == 0 || !source || !destination) return true;
  const PropTableRow* row = PropTableFind(id, table);
  if (!row) return false;
  if (row->type == kPropInt) {
    StoreInt(destination, *row, LoadInt(source, *row));
  } else if (row->type == kPropString) {
    const auto* s = static_cast<const char*>(LoadPtr(source, *row));
    if (!s) return true;
    // The copy is made before the old string is freed, so a failure leaves the destination as it
    // was, and source and destination may be the same record.
    char* copy = StringCopy(s, std::strlen(s));
    if (!copy) return false;
    MemFree(LoadPtr(destination, *row));
    StorePtr(destination, *row, copy);
  } else {
    // The destination's old pointer is overwritten without a call to its destructor. Both records
    // then hold one object, so releasing this type on both would hand it to the destructor twice.
    StorePtr(destination, *row, LoadPtr(source, *row));
  }
  return true;
}

// The old contents are not read, so this works on raw memory. On a record in use, release its
// strings and pointers first, or the only references to them are lost.
void PropTableDefaults(PropTableRow* table, void* base) {
  for (const PropTableRow* row = table; row->id != kPropTableEnd; ++row) {
    if (row->type == kPropInt) StoreInt(base, *row, row->defaultValue);
    else StorePtr(base, *row, nullptr);
  }
}

void PropTableFreeStrings(PropTableRow* table, void* base) {
  for (const PropTableRow* row = table; row->id != kPropTableEnd; ++row) {
    if (row->type != kPropString) continue;
    MemFree(LoadPtr(base, *row));
    // The null keeps a later set or free from releasing the same block again.
    StorePtr(base, *row, nullptr);
  }
}

// Destructors run in table order, each while its field still holds the pointer. The type must be
// one with pointer-sized fields, because LoadPtr reads that many bytes.
void PropTableReleaseType(PropTableRow* table, int32_t type, void* base) {
  for (const PropTableRow* row = table; row->id != kPropTableEnd; ++row) {
    if (row->type != type) continue;
    void* p = LoadPtr(base, *row);
    if (!p) continue;
    if (row->destructor) row->destructor(p);
    StorePtr(base, *row, nullptr);
  }
}

// Init parameters.

namespace {

struct InitParamRecord {
  int32_t value[6];  // parameters 1..6
};

// The offset is computed from the id, so ids have to run from 1 without gaps within the array: id
// 3 lies 2 * 4 = 8 bytes after the first value.
constexpr PropTableRow InitRow(int32_t id, int32_t defaultValue) {
  return {id,
          kPropInt,
          defaultValue,
          kStPageOpen,
          static_cast<int32_t>(offsetof(InitParamRecord, value) + sizeof(int32_t) * (id - 1)),
          nullptr};
}

PropTableRow g_initTable[] = {
    InitRow(kInitBudget, 6963200),        InitRow(kInitReserve, 51200), InitRow(kInitSpanBlock, 60000),
    InitRow(kInitSpanFloor, 3200),        InitRow(kInitShapeKind, 1),   InitRow(kInitCpuOption, 0),
    {kPropTableEnd, 0, 0, 0, 0, nullptr},
};

// Holds zeros, not the table defaults, until InitParamsDefaults has run.
InitParamRecord g_initParams;

}  // namespace

PropTableRow* InitParamTable() { return g_initTable; }
void InitParamsDefaults() { PropTableDefaults(g_initTable, &g_initParams); }
int InitParamSet(const PropRecord& request) { return PropTableSet(request, g_initTable, &g_initParams); }

int32_t InitParamGet(int id) {
  // The value is preset because PropTableGet leaves the request untouched for an unknown id; its
  // error code can then be ignored.
  PropRecord r{id, kPropNoValue, 0, nullptr};
  PropTableGet(r, g_initTable, &g_initParams);
  return r.value;
}

// Region properties.

namespace {

// The id is pasted into the member name, so a row whose number has no matching prop field does not
// compile.
#define TVK_REGION_ROW(id, type, def, guard) \
  PropTableRow { id, type, def, guard, static_cast<int32_t>(offsetof(RegionRecord, prop##id)), nullptr }

constexpr uint32_t kRegionGuard = kStRegionPrep | kStProducing;

// Rows with guard 0 can be set in any state; the others are refused during region preparation and
// producing. The destructors start as null, so replacing a pointer merely drops the old one until
// PropTableSetDestructor has supplied a function for its row.
PropTableRow g_regionTable[] = {
    TVK_REGION_ROW(23, kPropPtr5, 0, kRegionGuard),
    TVK_REGION_ROW(24, kPropPtr6, 0, kRegionGuard),
    TVK_REGION_ROW(26, kPropPtr5, 0, 0),
    TVK_REGION_ROW(30, kPropPtr4, 0, 0),
    TVK_REGION_ROW(29, kPropPtr4, 0, 0),
    TVK_REGION_ROW(31, kPropPtr4, 0, 0),
    TVK_REGION_ROW(32, kPropPtr4, 0, 0),
    TVK_REGION_ROW(1, kPropInt, 3513, kRegionGuard),
    TVK_REGION_ROW(19, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(2, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(27, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(3, kPropInt, 1, kRegionGuard),
    TVK_REGION_ROW(21, kPropInt, -1, kRegionGuard),
    TVK_REGION_ROW(28, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(33, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(5, kPropInt, 1, kRegionGuard),
    TVK_REGION_ROW(4, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(6, kPropInt, 1, kRegionGuard),
    TVK_REGION_ROW(7, kPropInt, 102, kRegionGuard),
    TVK_REGION_ROW(8, kPropInt, 1, kRegionGuard),
    TVK_REGION_ROW(10, kPropInt, 1, kRegionGuard),
    TVK_REGION_ROW(9, kPropInt, 0, kRegionGuard),
    TVK_REGION_ROW(20, kPropInt, -1, kRegionGuard),
    TVK_REGION_ROW(11, kPropInt, 100, kRegionGuard),
    TVK_REGION_ROW(12, kPropInt, -1, kRegionGuard),
    TVK_REGION_ROW(13, kPropInt, -1, kRegionGuard),
    TVK_REGION_ROW(15, kPropInt, 64, kRegionGuard),
    TVK_REGION_ROW(14, kPropInt, 1, kRegionGuard),
    TVK_REGION_ROW(16, kPropString, 0, kRegionGuard),
    TVK_REGION_ROW(17, kPropString, 0, kRegionGuard),
    TVK_REGION_ROW(18, kPropString, 0, kRegionGuard),
    TVK_REGION_ROW(34, kPropPtr4, 0, 0),
    TVK_REGION_ROW(35, kPropPtr4, 0, 0),
    {kPropTableEnd, 0, 0, 0, 0, nullptr},
};

#undef TVK_REGION_ROW

}  // namespace

PropTableRow* RegionPropTable() { return g_regionTable; }

}  // namespace tvk
