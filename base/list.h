// Intrusive singly linked lists: a list is a head cell holding a pointer to
// the first node, and every node begins with a pointer to the next node
// (null in the last one). Nodes are any records whose first member is that
// pointer; the functions take the address of the head cell.
#pragma once

// Appends the node at the tail (a null node is ignored).
void listAppend(void* headCell, void* node);
// Unlinks the node; 1 when it was in the list, else 0 (nothing changes).
int listRemove(void* headCell, void* node);
// Unlinks every node and frees it through the free hook; the list is empty.
void listFreeAll(void* headCell);
// Number of nodes.
int listCount(const void* headCell);
