// The selection highlight of the in-place editor: the quadrilaterals shown, each on its page in
// page points (displayed orientation). The editor's paint draws them; showing and hiding them ask
// for their areas to be painted again.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/quad.h"

class TESelectionMark {
 public:
  struct Quad {
    int32_t page;
    ZPQuad quad;
  };
  bool IsShown() const { return !m_quads.empty(); }
  const std::vector<Quad>& Quads() const { return m_quads; }
  void Add(int32_t page, const ZPQuad& quad) { m_quads.push_back(Quad{page, quad}); }
  void Clear() { m_quads.clear(); }

 private:
  std::vector<Quad> m_quads;
};
