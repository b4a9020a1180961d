// The printing routes: printer lists and the network search, print jobs,
// raw printer commands, PDF downloads, and the /render/ pages that the
// page renderer's browser reads.
#pragma once

#include "core/router.h"

namespace vantorel {

void addPrintRoutes(Router& r);

}  // namespace vantorel
