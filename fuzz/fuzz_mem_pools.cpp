// Random sequences of pool and array operations, checked against a plain
// model of which blocks each pool holds and what each array contains.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "base/array.h"
#include "base/mem.h"

namespace {

// Models one live allocation: its pointer, the pool it should be in (0 for none), its size, and
// the byte every one of its bytes must still hold.
struct Block {
  void* ptr;
  int pool;
  size_t size;
  uint8_t fill;
};

void check(bool ok) {
  if (!ok) std::abort();
}

// Aborts unless every byte still equals the block's fill, so an overwrite, or data lost by a
// resize or a move, shows up at the next touch.
void checkBlock(const Block& b) {
  const auto* p = static_cast<const uint8_t*>(b.ptr);
  for (size_t i = 0; i < b.size; ++i) check(p[i] == b.fill);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Frees pools left by an earlier input and selects pool 0, so the pool counts checked below come
  // only from this input.
  poolFreeAll();
  poolSelect(0);
  std::vector<int> pools;
  std::vector<Block> blocks;
  DynArray* arr = arrCreate(nullptr, 2, 3, 2);
  std::vector<uint8_t> model;  // 3 bytes per element
  // The cursor starts equal to modelCursor because the check after each step compares the two.
  arr->cursor = 0;
  int modelCursor = 0;

  size_t i = 0;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  // Each step takes three bytes: op picks the case by op % 10 (9 does nothing), and a and b are
  // its arguments; past the end, next() gives 0.
  while (i < size) {
    uint8_t op = next() % 10;
    uint8_t a = next(), b = next();
    switch (op) {
      case 0:
        if (pools.size() < 6) {
          int p = poolCreate();
          check(p > 0);
          pools.push_back(p);
        }
        break;
      case 1: {  // allocate in a pool (or pool 0)
        // One time in four (a % 4 == 0) pool 0 is used; e.g. with pools {3, 5} and a = 5, pools[1]
        // = 5 is used.
        int p = pools.empty() || a % 4 == 0 ? 0 : pools[a % pools.size()];
        size_t n = b % 64;
        void* ptr = poolAlloc(p, n);
        check(ptr != nullptr);
        check(reinterpret_cast<uintptr_t>(ptr) % 16 == 0);
        std::memset(ptr, a, n);
        blocks.push_back({ptr, p, n, a});
        break;
      }
      case 2:  // free a block through memFree with some pool current
        if (!blocks.empty()) {
          size_t k = a % blocks.size();
          Block blk = blocks[k];
          checkBlock(blk);
          // An odd b makes the block's own pool current during memFree, an even b makes pool 0
          // current.
          int current = b % 2 ? blk.pool : 0;  // its own pool, or none
          int prev = poolSelect(current);
          memFree(blk.ptr);
          poolSelect(prev);
          blocks.erase(blocks.begin() + static_cast<long>(k));
        }
        break;
      case 3:  // resize with no pool current: stays in its pool
        if (!blocks.empty()) {
          Block& blk = blocks[a % blocks.size()];
          checkBlock(blk);
          size_t n = b % 128;
          void* ptr = poolRealloc(0, blk.ptr, n);
          check(ptr != nullptr);
          blk.ptr = ptr;
          // Only the grown tail is filled, so checkBlock also confirms the old bytes survived;
          // e.g. 10 -> 20 fills bytes 10..19.
          if (n > blk.size) std::memset(static_cast<uint8_t*>(ptr) + blk.size, blk.fill, n - blk.size);
          blk.size = n;
        }
        break;
      case 4:  // move a pooled block to another pool
        if (!blocks.empty() && !pools.empty()) {
          Block& blk = blocks[a % blocks.size()];
          int target = pools[b % pools.size()];
          poolMove(target, blk.pool, blk.ptr);
          // Blocks of pool 0 keep pool 0 in the model, so they must stay unmoved.
          if (blk.pool != 0) blk.pool = target;
        }
        break;
      case 5:  // free a whole pool
        if (!pools.empty()) {
          size_t k = a % pools.size();
          int p = pools[k];
          poolFree(p);
          std::vector<Block> kept;
          for (auto& blk : blocks)
            if (blk.pool != p) kept.push_back(blk);
          blocks.swap(kept);
          pools.erase(pools.begin() + static_cast<long>(k));
        }
        break;
      case 6: {  // append to the array
        uint8_t e[3] = {a, b, static_cast<uint8_t>(a ^ b)};
        if (model.size() / 3 < 500) {
          check(arrAppend(arr, e) == static_cast<int>(model.size() / 3));
          model.insert(model.end(), e, e + 3);
        }
        break;
      }
      case 7: {  // remove from the array
        int count = static_cast<int>(model.size() / 3);
        // idx runs from 0 to count inclusive, so idx == count tries a removal one past the end,
        // which must return -4.
        int idx = count ? a % (count + 1) : 0;
        int r = arrRemove(arr, idx);
        if (idx < count) {
          check(r == 0);
          model.erase(model.begin() + idx * 3, model.begin() + idx * 3 + 3);
          // A cursor past the removed element steps back one so it stays on the same element.
          if (modelCursor > idx) --modelCursor;
        } else {
          check(r == -4);
        }
        break;
      }
      case 8:
        arr->cursor = modelCursor = a;
        break;
      default:
        break;
    }
    // Invariants after every step.
    for (int p : pools) {
      size_t n = 0;
      for (auto& blk : blocks) n += blk.pool == p;
      check(poolBlockCount(p) == n);
    }
    check(arr->count == static_cast<int>(model.size() / 3));
    check(arr->count <= arr->capacity);
    check(arr->cursor == modelCursor);
  }
  for (int k = 0; k < arr->count; ++k) {
    uint8_t e[3];
    check(arrGet(arr, k, e) == k);
    check(std::memcmp(e, &model[static_cast<size_t>(k) * 3], 3) == 0);
  }
  arrFree(arr);
  // Surviving blocks are checked once more and freed through their own pools before the pools go.
  for (auto& blk : blocks) {
    checkBlock(blk);
    poolFreeBlock(blk.pool, blk.ptr);
  }
  for (int p : pools) poolFree(p);
  poolFreeAll();
  return 0;
}
