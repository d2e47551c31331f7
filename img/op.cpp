// The not-implemented answer of operations to formats they do not handle.
#include "img/op.h"

#include "orvik/exception.h"

namespace orvik::g {

void throw_not_implemented() { orvik::throw_exception("NOT IMPLEMENTED"); }

}  // namespace orvik::g
