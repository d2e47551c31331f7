// Memory of the base library.
// NOTE: provisional interface; the hook table, pools, arrays and lists replace this file.
#pragma once
#include <cstddef>

void* memAlloc(size_t size);
void* memAllocZero(size_t size);
void* memRealloc(void* block, size_t size);
void memFree(void* block);
char* strDup(const char* text);
