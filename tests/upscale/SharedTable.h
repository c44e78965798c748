// The shipped table, loaded once for all tests that upscale.
#pragma once

#include "upscale/NpxdTable.h"

namespace upscale::testing {

inline const NpxdTable& ShippedTable() {
  static const NpxdTable table =
      ParseNpxdTable(QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd");
  return table;
}

}  // namespace upscale::testing
