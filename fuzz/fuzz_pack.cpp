// Fuzz target: resource packs in memory: the header, the item table, every
// item's header and row table, and the decoding of every row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/respack.h"
#include "platform/msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::set_headless(true);
  plat::script_answers(std::vector<int>(64, plat::IDIGNORE));
  resPack* pack = resPackOpenMemory(data, size);
  if (pack) {
    std::vector<uint8_t> row(4096);
    const int items = pack->itemCount < 48 ? pack->itemCount : 48;
    for (int i = -1; i <= items; ++i) {
      resPackItem item;
      if (!resPackGetItem(pack, i, &item)) continue;
      const int rows = item.height < 256 ? item.height : 256;
      const int width = item.width < int(row.size()) ? item.width : int(row.size());
      for (int r = 0; r < rows; ++r) resPackDecodeRow(&item, r, row.data(), width);
    }
    resPackClose(pack);
  }
  plat::script_answers({});
  plat::take_shown_boxes();
  return 0;
}
