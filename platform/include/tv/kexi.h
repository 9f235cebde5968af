// Tavrel host interface: the faceter. kexi_ent2face turns the entities of
// a selection set into meshes in world coordinates, inserts opened
// recursively, and writes them to a face file or hands them to the
// registered render callout (tv/tvre.h), or both.
//
// The face file (binary, little-endian, every field written on its own):
//   header       32 bytes: u8 1, u8 0, u16 0, u16 status 0, u16 0,
//                u32 records, u32 0, u32 named records, u32 0, u16 0,
//                u16 0, u32 0
//   name         32 bytes: the drawing's name, zero-padded
//   named        per layer of the LAYER table, in table order: u8 kind
//                (1), i16 length, length characters and a zero
//   records      each a 32-byte header (letter at 0, flags at 2, the key
//                at 8 and 12, u32 faces at 16, u32 vertices at 20, i16
//                colour at 24, u32 layer index at 28) and a body:
//                'U': 131 bytes: u8 1, u16 0, 16 doubles (the matrix);
//                'O': none;
//                'E': 'V', the vertices (x, y, z, then the normal when
//                flag 8 is set), then each face: 20 bytes ('P' at 0,
//                flags 0 at 2, the key at 4 and 8, i16 layer index at
//                12, u16 colour at 16, i16 vertex count at 18) and an
//                8-byte item per vertex ('X' at 0, i32 index at 4).
#pragma once

#include "tv/tvcore.h"

// Faceting flags.
enum {
    KEXI_NORMALS = 1,  // vertex normals for the entities that have them
};

TV_BEGIN_C

// Facets every entity of the set. With no callout registered, or one
// whose keepFaceFile is 1, the face file is written into the temporary
// folder (the setting "TempDirectory") and *faceFile receives its path,
// allocated with tvrl_malloc; the caller frees the name and deletes the
// file. Otherwise *faceFile is null. The registered callout is forgotten
// whatever happens. TV_NORMAL; TV_ERROR for a set that is none (ERRNO),
// a face file that can't be written, or a callout operation that threw.
TV_EXPORT int kexi_ent2face(const tvdsName* set, char** faceFile, int flags);

TV_END_C
