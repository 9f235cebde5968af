// Reading a block stored as binary chunks (group 1004) of extended data.
#pragma once

#include "tv/tvcore.h"

// Copies the bytes of consecutive chunks from item on into the
// destination until count bytes are there, never past the destination
// (a longer chunk is cut), and takes the empty chunk a writer puts after a
// block whose size is a multiple of the chunk size. Answers the item after
// the last chunk used. Another item before count bytes, or the end of the
// list, answers null: message 57/7 (the code expected, the code found)
// while the render data's missing code is clear, which is then marked.
const tvResbuf* xdataReadBinary(int count, unsigned char* destination, const tvResbuf* item);
