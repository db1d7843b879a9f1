#pragma once

// The last frame's tree as the window dumps it, read back into nodes, so that a test can look
// at elements that have no id of their own: the children of an element, the texts below it,
// and the bounds of each.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "uikit/geometry.hpp"
#include "uikit/window.hpp"

namespace lumora::app::testing {

struct DrawnNode {
  int depth = 0;
  std::string kind;  // "div", "text", "scrollbar", ...
  std::string id;    // "card#42"; empty without one
  std::string text;  // of a text run
  uikit::Bounds bounds{};
  int parent = -1;
};

class DrawnTree {
 public:
  explicit DrawnTree(const uikit::Window& window) {
    std::istringstream lines(window.dump_tree());
    std::vector<int> open;  // the last node of each depth
    for (std::string line; std::getline(lines, line);) {
      DrawnNode node;
      const std::size_t indent = line.find_first_not_of(' ');
      node.depth = static_cast<int>(indent / 2);
      const std::size_t kind_end = line.find(' ', indent);
      node.kind = line.substr(indent, kind_end - indent);
      std::size_t at = kind_end + 1;
      if (line.compare(at, 1, "#") == 0) {
        const std::size_t id_end = line.find(' ', at);
        node.id = line.substr(at + 1, id_end - at - 1);
        at = id_end + 1;
      }
      float x = 0, y = 0, w = 0, h = 0;
      std::sscanf(line.c_str() + at, "[%f,%f %fx%f]", &x, &y, &w, &h);
      node.bounds = uikit::Bounds{{x, y}, {w, h}};
      if (const std::size_t quote = line.find(" \"", at); quote != std::string::npos) {
        node.text = line.substr(quote + 2, line.size() - quote - 3);
      }
      open.resize(static_cast<std::size_t>(node.depth));
      node.parent = open.empty() ? -1 : open.back();
      open.push_back(static_cast<int>(nodes_.size()));
      nodes_.push_back(std::move(node));
    }
  }

  const std::vector<DrawnNode>& nodes() const { return nodes_; }
  // The first node with that id ("main", "bulk-collect#7"); -1 when there is none.
  int find(const std::string& id) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].id == id) return static_cast<int>(i);
    return -1;
  }
  const DrawnNode& at(int index) const { return nodes_.at(static_cast<std::size_t>(index)); }
  std::vector<int> children(int index) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].parent == index) out.push_back(static_cast<int>(i));
    return out;
  }
  bool under(int node, int ancestor) const {
    for (int p = at(node).parent; p >= 0; p = at(p).parent)
      if (p == ancestor) return true;
    return false;
  }
  // Every text run below the node, in tree order.
  std::vector<std::string> texts(int index) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].kind == "text" && under(static_cast<int>(i), index))
        out.push_back(nodes_[i].text);
    return out;
  }
  // Every id below the node, in tree order.
  std::vector<std::string> ids(int index) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      if (!nodes_[i].id.empty() && under(static_cast<int>(i), index)) out.push_back(nodes_[i].id);
    return out;
  }
  bool has_text(const std::string& text) const {
    for (const DrawnNode& node : nodes_)
      if (node.kind == "text" && node.text == text) return true;
    return false;
  }

 private:
  std::vector<DrawnNode> nodes_;
};

}  // namespace lumora::app::testing
