// The rectangle {x, y, w, h} of the image and screen code, and its
// intersection.
#pragma once

struct imgRect {
  int x, y, w, h;
};

// Intersection of a and b into *result; 1 when it is not empty, else 0.
// When the horizontal test fails *result is not touched; when only the
// vertical one fails its x and w may already be written.
int rectIntersect(imgRect* result, const imgRect& a, const imgRect& b);
