// The toolkit's layout wrapper: layout tree, computed rectangles and errors.
#pragma once

#include "quorvel_layout/computed_layout.hpp"
#include "quorvel_layout/error.hpp"
#include "quorvel_layout/layout_tree.hpp"
