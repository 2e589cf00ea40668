// The toolkit's view tree: the node record, its builders and property records, and the
// accessibility questions asked of a mounted node list.
#pragma once

#include "quorvel_compositor/accesible.hpp"
#include "quorvel_compositor/kinds.hpp"
#include "quorvel_compositor/properties.hpp"
#include "quorvel_compositor/rare_records.hpp"
#include "quorvel_compositor/semantics.hpp"
#include "quorvel_compositor/text_spec.hpp"
#include "quorvel_compositor/view.hpp"
