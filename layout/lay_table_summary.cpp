// The summary of a table group: rows and columns clustered from its
// members' edges, every member's cell, rows inserted where two members
// would share a cell, the column bounds, and the members in reading order.
#include <algorithm>
#include <vector>

#include "layout/lay_element_store.h"
#include "layout/lay_elements.h"

namespace tvk {

namespace {

constexpr int32_t kNewClusterGap = 85;
constexpr int32_t kEdgeStep = 25;
constexpr int32_t kMemberSlack = 18;

// Inserts value into the ascending array unless present; the new count.
int SortedInsertUnique(int32_t value, std::vector<int32_t>& edges) {
  auto at = std::lower_bound(edges.begin(), edges.end(), value);
  if (at == edges.end() || *at != value) edges.insert(at, value);
  return static_cast<int>(edges.size());
}

// Some member lies between lo and hi on the axis (mode 0 vertical).
bool MemberBetween(const std::vector<LayMemberElement*>& members, int mode, int32_t lo, int32_t hi) {
  for (const LayMemberElement* m : members) {
    const int32_t a = mode == 0 ? m->Top() : m->Left(), b = mode == 0 ? m->Bottom() : m->Right();
    if (a >= lo && b <= hi) return true;
  }
  return false;
}

// Cluster numbers of sorted edges; an edge that starts no cluster joins
// the previous one and the later numbers close up.
std::vector<int32_t> ClusterEdges(int mode, const std::vector<int32_t>& e, int32_t tolerance,
                                  const std::vector<LayMemberElement*>& members) {
  const int n = static_cast<int>(e.size());
  std::vector<int32_t> clusterOf(n);
  if (n == 0) return clusterOf;
  int32_t last = e[0];
  int32_t shift = 0;
  for (int i = 1; i < n; ++i) {
    bool starts;
    if (e[i] >= last + kNewClusterGap && (mode == 1 || e[i] >= e[i - 1] + kEdgeStep)) starts = true;
    else if (e[i] < last + tolerance && (mode == 0 || e[i] >= e[i - 1] + kEdgeStep)) starts = false;
    else starts = MemberBetween(members, mode, last - kMemberSlack, e[i] + kMemberSlack);
    if (starts) last = e[i];
    else ++shift;
    clusterOf[i] = i - shift;
  }
  return clusterOf;
}

int32_t ClusterOf(int32_t v, const std::vector<int32_t>& e, const std::vector<int32_t>& clusterOf,
                  int32_t cap) {
  const int n = static_cast<int>(e.size());
  int j = 0;
  while (j < n && !(v <= e[j] || (j < n - 1 && v - e[j] < e[j + 1] - v))) ++j;
  const int k = std::min(j, std::max(n - 1, 0));
  return n == 0 ? 0 : std::min(clusterOf[k], cap);
}

// Members that would share a cell: the lower one and everything from the
// shared rows down move below the other. The rows added.
int32_t SeparateSharedCells(const std::vector<LayMemberElement*>& members) {
  int32_t added = 0;
  for (size_t p = 0; p < members.size(); ++p) {
    for (size_t q = p + 1; q < members.size(); ++q) {
      LayMemberElement* a = members[p];
      LayMemberElement* b = members[q];
      if (!(b->Cell(2) <= a->Cell(3) && a->Cell(2) <= b->Cell(3))) continue;
      if (!(b->Cell(0) <= a->Cell(1) && a->Cell(0) <= b->Cell(1))) continue;
      const int32_t lo = std::max(a->Cell(0), b->Cell(0));
      const int32_t overlap = std::min(a->Cell(1), b->Cell(1)) - lo + 1;
      added += overlap;
      LayMemberElement* lower = a->Top() < b->Top() ? b : a;
      LayMemberElement* upper = lower == a ? b : a;
      for (LayMemberElement* m : members) {
        if (m == lower) {
          m->SetCell(0, m->Cell(0) + overlap), m->SetCell(1, m->Cell(1) + overlap);
          continue;
        }
        if (m == upper) continue;  // stays, so the two no longer share a cell
        if (m->Cell(0) >= lo) m->SetCell(0, m->Cell(0) + overlap);
        if (m->Cell(1) >= lo) m->SetCell(1, m->Cell(1) + overlap);
      }
    }
  }
  return added;
}

// Column bounds: the rounded mean of each cluster's x edges (an empty
// cluster one past the previous bound); the first bound lowers *origin.
std::vector<int32_t> ClusterBounds(const std::vector<int32_t>& xs, const std::vector<int32_t>& xCluster,
                                   int32_t columnCount, int32_t* origin) {
  std::vector<int32_t> bounds(columnCount + 1, 0);
  for (int32_t c = 0; c <= columnCount; ++c) {
    int64_t sum = 0, n = 0;
    for (size_t i = 0; i < xs.size(); ++i)
      if (xCluster[i] == c) sum += xs[i], ++n;
    bounds[c] = n > 0 ? static_cast<int32_t>((n / 2 + sum) / n) : c == 0 ? 0 : bounds[c - 1] + 1;
    if (c == 0) *origin = std::min(*origin, bounds[0]);
  }
  return bounds;
}

// Gathers the members in reading order: smallest first row, then first
// column; a full tie goes to the later member.
void GatherInReadingOrder(LayElementStore* store, const std::vector<LayMemberElement*>& members) {
  std::vector<size_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const LayMemberElement* ma = members[a];
    const LayMemberElement* mb = members[b];
    if (ma->Cell(0) != mb->Cell(0)) return ma->Cell(0) < mb->Cell(0);
    if (ma->Cell(2) != mb->Cell(2)) return ma->Cell(2) < mb->Cell(2);
    return a > b;
  });
  for (size_t i : order) store->AddGathered(members[i]);
}

}  // namespace

void LayGroupElement::Summarize(LayElementStore* store, int32_t origin) {
  store_ = store;
  std::vector<LayMemberElement*> members;
  int32_t minH = kLayUnset, minW = kLayUnset;
  int cursor;
  for (LayMemberElement* m = store->FirstMemberOf(cursor, Id()); m; m = store->NextMemberOf(cursor, Id())) {
    members.push_back(m);
    minH = std::min(minH, m->Bottom() - m->Top());
    minW = std::min(minW, m->Right() - m->Left());
  }
  memberCount_ = static_cast<int32_t>(members.size());
  if (members.empty()) return;

  std::vector<int32_t> xs, ys;
  xs.reserve(2 * members.size() + 1), ys.reserve(2 * members.size() + 1);
  for (const LayMemberElement* m : members) {
    SortedInsertUnique(m->Left(), xs), SortedInsertUnique(m->Right(), xs);
    SortedInsertUnique(m->Top(), ys), SortedInsertUnique(m->Bottom(), ys);
  }
  const std::vector<int32_t> yCluster = ClusterEdges(0, ys, std::max(minH - kMemberSlack, 0), members);
  const std::vector<int32_t> xCluster = ClusterEdges(1, xs, minW, members);
  columnCount_ = std::max(xCluster.back(), 1);
  rowCount_ = std::max(yCluster.back(), 1);

  for (LayMemberElement* m : members) {
    m->SetCell(0, ClusterOf(m->Top(), ys, yCluster, rowCount_));
    m->SetCell(1, ClusterOf(m->Bottom(), ys, yCluster, rowCount_) - 1);
    m->SetCell(2, ClusterOf(m->Left(), xs, xCluster, columnCount_));
    m->SetCell(3, ClusterOf(m->Right(), xs, xCluster, columnCount_) - 1);
  }

  rowCount_ += SeparateSharedCells(members);
  columnBounds_ = ClusterBounds(xs, xCluster, columnCount_, &origin);
  for (int32_t& b : columnBounds_) b -= origin;
  GatherInReadingOrder(store, members);
}

}  // namespace tvk
