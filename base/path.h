// Path helpers of the base library: splitting a path into folder, name and
// extension, existence test, and the directory scan.
#pragma once
#include <string>

// Splits a path at its last separator ('\', '/' or ':') and its last dot:
// the folder keeps its final separator, the extension keeps its dot. Each
// output may be null; the given ones are cleared first. "C:\dir\file.txt"
// gives "C:\dir\", "file", ".txt"; a path without separator and dot is all name.
void pathSplit(const char* path, std::string* dir, std::string* name, std::string* ext);

// True when the path names an existing file or folder.
bool fileExists(const char* path);

// A directory scan: the entries of one folder, "." and ".." first.
struct FileFind;
// Starts a scan of the folder; null when it cannot be read.
FileFind* findFirst(const char* dir);
// Moves to the next entry; false when there is none (the scan stays valid).
bool findNext(FileFind* scan);
// Name of the current entry, and whether it is a folder.
const char* findName(const FileFind* scan);
bool findIsFolder(const FileFind* scan);
// Ends the scan and frees it; null is ignored.
void findClose(FileFind* scan);
