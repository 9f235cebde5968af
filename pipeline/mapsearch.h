// The map search: the plain name of a texture, background or plant image
// turned into the path of an existing file. The name is tried as given,
// then (with the LMVMAPS setting) in the drawing's folder, the setting's
// folders and those listed in "lmvmaps.pth", and again in lower case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The path found (in one buffer that the next search overwrites), or null
// after the not-found message; an empty or null name is null silently.
const char* mapFindFile(const char* name);
// 1 when the name is found through the folder list (semicolons between
// folders) or the other places; the path goes to out (mapPathSize bytes).
int searchMapPath(const char* name, const char* folders, char* out);
// The folders a map list ("lmvmaps.pth") names, in their order: one a
// line, without its line feed, then its carriage return, then its trailing
// blanks; comment lines ("#" first) and empty ones are left out. A line
// ends at a zero byte as well. Lines are taken whole, however long.
std::vector<std::string> mapListFolders(std::string_view text);
// 1 when the file system reports the path.
int fileExists(const char* path);
// 1 when the path neither starts at a root nor names a drive; 0 for null.
int isRelativePath(const char* path);

inline constexpr int mapPathSize = 512;
