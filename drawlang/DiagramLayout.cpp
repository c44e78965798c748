// The layered layout of a diagram: back edges set aside by a depth-first
// search, layers by longest path, four barycentre sweeps, bands along the
// main axis with nodes centred across it, pinned nodes kept in place and
// free nodes kept clear of them, and orthogonal routes whose long spans run
// in lanes beside the boxes. A pure function of its input.
#include <algorithm>
#include <unordered_map>

#include "drawlang/Diagrams.h"

namespace drawlang {

namespace {

// The layout is computed in main and cross coordinates, so one set of steps serves both rightward
// and downward diagrams, and x and y return only in Write. Run calls the steps in a fixed order,
// as each reads what earlier ones left in the member vectors: back flags give layers, layers give
// an order, the order gives boxes, and routes need all boxes final. Most vectors are indexed by a
// node's position in nodes_. Input order breaks ties, so equal input gives an equal layout.
constexpr double kBandGap = 60;
constexpr double kNodeGap = 40;
constexpr double kTurn = 30;
constexpr double kLaneGap = 12;

// A box as extents along the main and the cross axis.
struct AxisBox {
  // Main is x for a rightward layout and y for a downward one; cross is the other axis.
  double main0 = 0, main1 = 0, cross0 = 0, cross1 = 0;
};

// The ends are indices into nodes_, and key is the "from>to" text under which the route is
// returned. FindBackEdges sets back for an edge that closes a cycle.
struct LayoutEdge {
  size_t from = 0;
  size_t to = 0;
  std::string key;
  bool back = false;
};

// A reserved line running from a to b along the main axis at cross position c.
struct Lane {
  double a = 0, b = 0, c = 0;
};

// Holds pointers into the caller's node vector, which must therefore outlive the instance. The
// vectors fill up as the steps run, so an instance is meant for a single Run.
class Layering {
 public:
  Layering(const std::vector<LayoutNode>& nodes, const std::vector<std::pair<std::string, std::string>>& edges,
           bool right, const pathlib::Rect& area)
      : right_(right), area_(area) {
    std::unordered_map<std::string, size_t> index;
    for (const LayoutNode& node : nodes) {
      // The first node with a name wins. The index stored is the size before the push, which is
      // the slot the node then takes; a repeated name fails to insert and is ignored.
      if (index.emplace(node.name, nodes_.size()).second) nodes_.push_back(&node);
    }
    std::set<std::string> seen;
    for (const auto& [from, to] : edges) {
      const auto a = index.find(from), b = index.find(to);
      // An edge that names an unknown node is dropped without a message.
      if (a == index.end() || b == index.end()) continue;
      std::string key = from + ">" + to;
      // Repeated edges between the same pair in the same direction share one route. The set keeps
      // its own copy of the key, so the original can be moved into the edge below.
      if (!seen.insert(key).second) continue;
      // A self loop says nothing about layers and would only be marked as a back edge, so it is
      // kept apart and drawn in Write.
      if (a->second == b->second)
        selfLoops_.push_back(a->second);
      else
        edges_.push_back({a->second, b->second, std::move(key), false});
    }
  }

  DiagramLayout Run() {
    DiagramLayout result;
    const size_t n = nodes_.size();
    // With no nodes the bounds are the given area, and boxes and routes stay empty.
    if (n == 0) {
      result.bounds = area_;
      return result;
    }
    FindBackEdges();
    AssignLayers();
    OrderLayers();
    PlaceMainAxis();
    PlacePinned();
    PlaceCrossAxis();
    Route();
    Write(result);
    return result;
  }

 private:
  double MainSize(size_t v) const { return right_ ? nodes_[v]->width : nodes_[v]->height; }
  double CrossSize(size_t v) const { return right_ ? nodes_[v]->height : nodes_[v]->width; }

  // Depth-first search with an explicit stack, so a long chain does not deepen the call stack. An
  // edge to a node still on the stack closes a cycle: with A>B, B>C and C>A, searched from A, only
  // C>A is marked. The remaining edges form no cycle, which AssignLayers depends on.
  void FindBackEdges() {
    const size_t n = nodes_.size();
    std::vector<std::vector<size_t>> out(n);
    for (size_t e = 0; e < edges_.size(); ++e) out[edges_[e].from].push_back(e);
    enum : uint8_t { kUnvisited, kOnStack, kDone };
    std::vector<uint8_t> state(n, kUnvisited);
    std::vector<std::pair<size_t, size_t>> stack;
    for (size_t i = 0; i < n; ++i) {
      if (state[i] != kUnvisited) continue;
      stack.emplace_back(i, 0);
      state[i] = kOnStack;
      while (!stack.empty()) {
        auto& [v, k] = stack.back();
        if (k >= out[v].size()) {
          state[v] = kDone;
          stack.pop_back();
          continue;
        }
        // The counter is advanced and both indices are copied out before the push below, since
        // growing the stack can invalidate the references v and k.
        const size_t e = out[v][k++];
        const size_t w = edges_[e].to;
        if (state[w] == kOnStack) {
          edges_[e].back = true;
        } else if (state[w] == kUnvisited) {
          state[w] = kOnStack;
          stack.emplace_back(w, 0);
        }
      }
    }
  }

  // Gives each node the length of the longest path leading to it, ignoring back edges. With A>B,
  // B>C and A>C, C lands in layer 2, not 1, so these edges all point to a later layer.
  void AssignLayers() {
    const size_t n = nodes_.size();
    successors_.assign(n, {});
    predecessors_.assign(n, {});
    std::vector<size_t> indegree(n, 0);
    for (const LayoutEdge& edge : edges_) {
      if (edge.back) continue;
      successors_[edge.from].push_back(edge.to);
      predecessors_[edge.to].push_back(edge.from);
      ++indegree[edge.to];
    }
    layer_.assign(n, 0);
    std::vector<size_t> queue;
    for (size_t i = 0; i < n; ++i) {
      if (indegree[i] == 0) queue.push_back(i);
    }
    // The queue grows while it is walked. A node joins once its last predecessor has been handled,
    // so its layer is final when its successors read it.
    for (size_t head = 0; head < queue.size(); ++head) {
      const size_t u = queue[head];
      for (size_t v : successors_[u]) {
        layer_[v] = std::max(layer_[v], layer_[u] + 1);
        if (--indegree[v] == 0) queue.push_back(v);
      }
    }
    size_t count = 0;
    for (size_t v = 0; v < n; ++v) count = std::max(count, layer_[v] + 1);
    layers_.assign(count, {});
    pos_.assign(n, 0);
    for (size_t v = 0; v < n; ++v) {
      // pos_ is the inverse of layers_, giving each node's index within its layer; both start in
      // input order.
      pos_[v] = layers_[layer_[v]].size();
      layers_[layer_[v]].push_back(v);
    }
  }

  // Reorders nodes within their layers to reduce crossings. Even sweeps run forward and use
  // predecessors, odd sweeps run backward and use successors.
  void OrderLayers() {
    const size_t count = layers_.size();
    if (count <= 1) return;
    for (int sweep = 0; sweep < 4; ++sweep) {
      const bool down = sweep % 2 == 0;
      const auto& neighbours = down ? predecessors_ : successors_;
      for (size_t step = 0; step + 1 < count; ++step) {
        // With three layers, a forward sweep visits 1 then 2 and a backward sweep visits 1 then 0;
        // the layer a sweep starts from stays fixed.
        std::vector<size_t>& layer = layers_[down ? step + 1 : count - 2 - step];
        std::vector<std::pair<double, size_t>> keyed;
        keyed.reserve(layer.size());
        for (size_t j = 0; j < layer.size(); ++j) {
          const auto& list = neighbours[layer[j]];
          // A node without neighbours on the side in use keeps its current index as its key.
          // Otherwise the key is the mean position, so neighbours at 0 and 2 give 1.
          double key = double(j);
          if (!list.empty()) {
            double sum = 0;
            for (size_t w : list) sum += double(pos_[w]);
            key = sum / double(list.size());
          }
          keyed.emplace_back(key, layer[j]);
        }
        // Stability keeps equal keys in their present order, so ties do not shuffle nodes between
        // runs.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t j = 0; j < keyed.size(); ++j) {
          layer[j] = keyed[j].second;
          // Updated at once, because the next layer in this sweep reads these positions.
          pos_[layer[j]] = j;
        }
      }
    }
  }

  // Stacks the layers as bands as thick as their thickest node, with each node centred in its
  // band. Downward with heights 56 and 90, the lower box starts 17 into the band and the next band
  // starts 150 after this one. Route reuses the band edges for its turns.
  void PlaceMainAxis() {
    boxes_.assign(nodes_.size(), {});
    layerStart_.assign(layers_.size(), 0);
    layerEnd_.assign(layers_.size(), 0);
    double v = right_ ? area_.x0 : area_.y0;
    for (size_t k = 0; k < layers_.size(); ++k) {
      double thickness = 0;
      for (size_t node : layers_[k]) thickness = std::max(thickness, MainSize(node));
      layerStart_[k] = v;
      layerEnd_[k] = v + thickness;
      for (size_t node : layers_[k]) {
        boxes_[node].main0 = v + (thickness - MainSize(node)) / 2;
        boxes_[node].main1 = boxes_[node].main0 + MainSize(node);
      }
      v += thickness + kBandGap;
    }
  }

  // Overwrites the band position of pinned nodes, so it has to follow PlaceMainAxis. It also fills
  // the list PlaceCrossAxis uses to keep free nodes clear.
  void PlacePinned() {
    for (size_t v = 0; v < nodes_.size(); ++v) {
      const LayoutNode& node = *nodes_[v];
      if (!node.pinned) continue;
      AxisBox& box = boxes_[v];
      box.main0 = right_ ? node.x : node.y;
      box.main1 = box.main0 + MainSize(v);
      box.cross0 = right_ ? node.y : node.x;
      box.cross1 = box.cross0 + CrossSize(v);
      pinned_.push_back(v);
    }
  }

  void PlaceCrossAxis() {
    const double centre = right_ ? (area_.y0 + area_.y1) / 2 : (area_.x0 + area_.x1) / 2;
    for (const std::vector<size_t>& layer : layers_) {
      size_t free = 0;
      double sum = 0;
      for (size_t v : layer) {
        if (nodes_[v]->pinned) continue;
        ++free;
        sum += CrossSize(v);
      }
      if (free == 0) continue;
      // Centres the free nodes as one row: three of size 120 with two gaps of 40 take 440, so the
      // row starts 220 before the centre.
      double f = centre - (double(free - 1) * kNodeGap + sum) / 2;
      for (size_t v : layer) {
        if (nodes_[v]->pinned) continue;
        AxisBox& box = boxes_[v];
        const double size = CrossSize(v);
        // Moving past one pin can bring the node up against another, so the pins are checked again
        // until none pushes. Each push increases f and puts that pin out of reach, so the loop
        // ends.
        for (bool changed = true; changed;) {
          changed = false;
          for (size_t p : pinned_) {
            const AxisBox& pin = boxes_[p];
            if (pin.main1 > box.main0 && box.main1 > pin.main0 && pin.cross1 + kNodeGap > f &&
                f + size + kNodeGap > pin.cross0) {
              f = pin.cross1 + kNodeGap;
              changed = true;
            }
          }
        }
        box.cross0 = f;
        box.cross1 = f + size;
        // The next node continues from where this one ended up, so a push carries the rest of the
        // row along.
        f = box.cross1 + kNodeGap;
      }
    }
  }

  // Finds a cross position beyond every box and lane overlapping the span a to b, and reserves it.
  // If the boxes end at 300, the first lane is at 312 and a second overlapping one at 324. Each
  // call adds a lane, so call it once per edge.
  double SkylineHeight(double a, double b, double c) {
    for (const AxisBox& box : boxes_) {
      if (b > box.main0 && box.main1 > a) c = std::max(c, box.cross1);
    }
    c += kLaneGap;
    for (const Lane& lane : lanes_) {
      if (b > lane.a && lane.b > a) c = std::max(c, lane.c + kLaneGap);
    }
    lanes_.push_back({a, b, c});
    return c;
  }

  // True when another box lies beyond this one on the cross axis and overlaps it on the main axis,
  // so a straight line out to a lane could hit that box. The small tolerance counts boxes that
  // merely touch.
  bool Covered(size_t x) const {
    const AxisBox& box = boxes_[x];
    for (size_t n = 0; n < boxes_.size(); ++n) {
      if (n == x) continue;
      const AxisBox& other = boxes_[n];
      if (other.main0 < box.main1 && other.main1 > box.main0 && other.cross0 >= box.cross1 - 1e-9) return true;
    }
    return false;
  }

  void Route() {
    for (const LayoutEdge& edge : edges_) {
      const AxisBox& a = boxes_[edge.from];
      const AxisBox& b = boxes_[edge.to];
      const double cA = (a.cross0 + a.cross1) / 2, cB = (b.cross0 + b.cross1) / 2;
      const double mA = (a.main0 + a.main1) / 2, mB = (b.main0 + b.main1) / 2;
      const size_t lf = layer_[edge.from], lt = layer_[edge.to];
      const bool anyPinned = nodes_[edge.from]->pinned || nodes_[edge.to]->pinned;
      std::vector<pathlib::Point>& route = routes_[edge.key];  // (main, cross)
      // An edge that skips layers could cut through boxes between its ends, so it runs in a lane.
      // Its turns lie 30 past the source band and 30 before the target band, halfway into the 60
      // gap.
      if (!edge.back && !anyPinned && lt > lf + 1) {
        const double m = SkylineHeight(a.main0, b.main1, std::max(a.cross1, b.cross1));
        const double out = layerEnd_[lf] + kTurn, in = layerStart_[lt] - kTurn;
        route = {{a.main1, cA}, {out, cA}, {out, m}, {in, m}, {in, cB}, {b.main0, cB}};
      } else if (!edge.back) {
        if (b.main0 >= a.main1) {
          // A pinned box may lie away from its band, so the turn goes midway between the two boxes
          // instead of at the band edge.
          const double t = anyPinned ? (a.main1 + b.main0) / 2 : layerEnd_[lf] + kTurn;
          route = {{a.main1, cA}, {t, cA}, {t, cB}, {b.main0, cB}};
        } else if (a.main0 >= b.main1) {
          const double t = (b.main1 + a.main0) / 2;
          route = {{a.main0, cA}, {t, cA}, {t, cB}, {b.main1, cB}};
        } else {
          // The boxes overlap along the main axis, leaving no room for a turn between them there.
          // The route leaves and enters by the cross sides that face each other and turns halfway.
          const double s = cB >= cA ? a.cross1 : a.cross0;
          const double t = cB >= cA ? b.cross0 : b.cross1;
          const double m = (s + t) / 2;
          route = {{mA, s}, {mA, m}, {mB, m}, {mB, t}};
        }
      } else {
        // The reserved span begins 30 before the earlier box because the route may turn there,
        // ahead of the box's start.
        const double m = SkylineHeight(std::min(a.main0, b.main0) - kTurn, std::max(a.main1, b.main1),
                                       std::max(a.cross1, b.cross1));
        const double sA = (nodes_[edge.from]->pinned ? a.main0 : layerStart_[lf]) - kTurn;
        const double sB = (nodes_[edge.to]->pinned ? b.main0 : layerStart_[lt]) - kTurn;
        // A clear box is joined to the lane straight from the middle of its side. A covered one is
        // left through its starting side and passed in the gap before it; the target end below
        // follows the same rule.
        if (Covered(edge.from))
          route = {{a.main0, cA}, {sA, cA}, {sA, m}};
        else
          route = {{mA, a.cross1}, {mA, m}};
        if (Covered(edge.to))
          route.insert(route.end(), {{sB, m}, {sB, cB}, {b.main0, cB}});
        else
          route.insert(route.end(), {{mB, m}, {mB, b.cross1}});
      }
    }
  }

  // Swapping the coordinates is its own inverse, which is why Write can use the same swap to go
  // the other way for self loops.
  pathlib::Point ToXY(pathlib::Point p) const { return right_ ? p : pathlib::Point{p.y, p.x}; }

  void Write(DiagramLayout& result) {
    bool first = true;
    const auto extend = [&](double x, double y) {
      // The first point sets the bounds outright, so the rectangle's initial values never take
      // part in the minimum or maximum.
      if (first) {
        result.bounds = {x, y, x, y};
        first = false;
        return;
      }
      result.bounds.x0 = std::min(result.bounds.x0, x);
      result.bounds.y0 = std::min(result.bounds.y0, y);
      result.bounds.x1 = std::max(result.bounds.x1, x);
      result.bounds.y1 = std::max(result.bounds.y1, y);
    };
    for (size_t v = 0; v < nodes_.size(); ++v) {
      const AxisBox& box = boxes_[v];
      const pathlib::Rect rect = right_ ? pathlib::Rect{box.main0, box.cross0, box.main1, box.cross1}
                                        : pathlib::Rect{box.cross0, box.main0, box.cross1, box.main1};
      result.boxes[nodes_[v]->name] = rect;
      extend(rect.x0, rect.y0);
      extend(rect.x1, rect.y1);
    }
    // Self loops are drawn in (x, y) directly.
    for (size_t v : selfLoops_) {
      const pathlib::Rect& rect = result.boxes[nodes_[v]->name];
      // The loop sticks out 20 from the right side. Its half-height is a quarter of the box
      // height, at most 10: a height of 56 gives 10 and a height of 20 gives 5.
      const double x1 = rect.x1, yc = (rect.y0 + rect.y1) / 2, j = std::min(0.25 * (rect.y1 - rect.y0), 10.0);
      std::vector<pathlib::Point> loop = {{x1, yc - j}, {x1 + 20, yc - j}, {x1 + 20, yc + j}, {x1, yc + j}};
      std::vector<pathlib::Point> axis;
      // Stored as (main, cross) like the other routes, so that the conversion below restores the x
      // and y drawn here.
      for (const pathlib::Point& p : loop) axis.push_back(right_ ? p : pathlib::Point{p.y, p.x});
      routes_[nodes_[v]->name + ">" + nodes_[v]->name] = std::move(axis);
    }
    for (const auto& [key, points] : routes_) {
      std::vector<pathlib::Point>& out = result.routes[key];
      for (const pathlib::Point& p : points) {
        const pathlib::Point xy = ToXY(p);
        // Equal neighbouring points are dropped: when both ends share a cross position, the two
        // turning points of a route coincide and only one is kept.
        if (!out.empty() && out.back() == xy) continue;
        out.push_back(xy);
        extend(xy.x, xy.y);
      }
    }
  }

  bool right_;
  pathlib::Rect area_;
  std::vector<const LayoutNode*> nodes_;
  std::vector<LayoutEdge> edges_;
  std::vector<size_t> selfLoops_;
  // Built without back edges, so both lists describe a graph free of cycles.
  std::vector<std::vector<size_t>> successors_, predecessors_;
  std::vector<size_t> layer_;
  std::vector<std::vector<size_t>> layers_;
  std::vector<size_t> pos_;
  std::vector<AxisBox> boxes_;
  std::vector<size_t> pinned_;
  std::vector<double> layerStart_, layerEnd_;
  std::vector<Lane> lanes_;
  std::map<std::string, std::vector<pathlib::Point>> routes_;
};

}  // namespace

DiagramLayout DiagramLayout::Run(const std::vector<LayoutNode>& nodes,
                                 const std::vector<std::pair<std::string, std::string>>& edges, bool right,
                                 const pathlib::Rect& area) {
  return Layering(nodes, edges, right, area).Run();
}

}  // namespace drawlang
