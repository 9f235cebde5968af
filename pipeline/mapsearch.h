// The map search: the plain name of a texture, background or plant image
// turned into the path of an existing file. The name is tried as given,
// then (with the LMVMAPS setting) in the drawing's folder, the setting's
// folders and those listed in "lmvmaps.pth", and again in lower case.
#pragma once

// The path found (in one buffer that the next search overwrites), or null
// after the not-found message; an empty or null name is null silently.
const char* mapFindFile(const char* name);
// 1 when the name is found through the folder list (semicolons between
// folders) or the other places; the path goes to out (mapPathSize bytes).
int searchMapPath(const char* name, const char* folders, char* out);
// 1 when the file system reports the path.
int fileExists(const char* path);
// 1 when the path neither starts at a root nor names a drive; 0 for null.
int isRelativePath(const char* path);

inline constexpr int mapPathSize = 512;
