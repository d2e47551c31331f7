// Visits of the operations whose drawing is not built yet: every format
// answers "NOT IMPLEMENTED".
#include "img/draw_ops.h"

namespace orvik::g {

// Defines the visit of Class for format F as a body that only calls throw_not_implemented; the
// format tag argument is unused.
#define ORVIK_G_DEFINE_NI_VISIT(Class, F) \
  void Class::visit_##F(F) { throw_not_implemented(); }
// Defines the indexed visit plus one visit for each of the eleven listed formats, so applying an
// instance of Class to an image of any listed format throws before touching pixels.
#define ORVIK_G_DEFINE_NI_VISITS(Class)                       \
  void Class::visit_indexed() { throw_not_implemented(); }   \
  ORVIK_G_DEFINE_NI_VISIT(Class, Pel8)                        \
  ORVIK_G_DEFINE_NI_VISIT(Class, Pel16)                       \
  ORVIK_G_DEFINE_NI_VISIT(Class, Pel32)                       \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgbx4444)                    \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgba4444)                    \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgbx5551)                    \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgba5551)                    \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgb565)                      \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgb888)                      \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgba8888)                    \
  ORVIK_G_DEFINE_NI_VISIT(Class, Rgbx8888)

// Each of these five classes gets the throwing visits; none of their parameter fields, such as
// colour, pattern or k, is read by them.
ORVIK_G_DEFINE_NI_VISITS(UOpHLineStd)
ORVIK_G_DEFINE_NI_VISITS(UOpVLineStd)
ORVIK_G_DEFINE_NI_VISITS(UOpLineStd)
ORVIK_G_DEFINE_NI_VISITS(OpDrawStd)
ORVIK_G_DEFINE_NI_VISITS(BOpAlphaK)

}  // namespace orvik::g
