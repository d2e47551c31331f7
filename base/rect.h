// The rectangle {x, y, w, h} of the image and screen code, and its
// intersections: imgRect::Intersect for the sprite code, rectIntersect for
// the base library's callers.
#pragma once

struct imgRect {
  int x, y, w, h;

  // a and b overlapped: x, y the larger near edges, w, h the smaller far
  // edges minus them; when w or h is not positive the result is
  // {x, y, 0, 0}. Far edges are computed in 64 bits.
  static imgRect Intersect(const imgRect& a, const imgRect& b);
  // No pel: width or height not positive.
  bool Empty() const { return w <= 0 || h <= 0; }
};

// Intersection of a and b into *result; 1 when it is not empty, else 0.
// When the horizontal test fails *result is not touched; when only the
// vertical one fails its x and w may already be written.
int rectIntersect(imgRect* result, const imgRect& a, const imgRect& b);
