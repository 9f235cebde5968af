// The host's text drawing format: an s-expression of every object's
// groups, one object a line, in a fixed order so that saved drawings
// compare line by line and a second save is the same file. Reals are
// written in their shortest form that reads back equal. The writer is
// drawingwriter.cpp, the reader drawingreader.cpp; what both must agree
// on is here.
//
//   (tvdrawing 1
//    (header (CLAYER . "0") ... (HANDSEED . "2F"))
//    (tables (LAYER ((5 . "2") (2 . "0") (62 . 7) (70 . 0)) ...) (STYLE ...) ...)
//    (blocks (block ((5 . "30") (2 . "DIRECT") (10 0.0 0.0 0.0) (70 . 2)) entity ...) ...)
//    (entities ((0 . "3DFACE") (5 . "40") (8 . "0") (10 0.0 0.0 0.0) ...)
//              ((0 . "POLYLINE") (5 . "50") ... (sub ((0 . "VERTEX") ...) ...)))
//    (paper-entities ...)
//    (objects (named . "C") (dictionary (5 . "C") (entries ("KEY" . "60")) (-3 ...)) ...))
#pragma once

#include <cstddef>
#include <string>

namespace tvplat {

// The format version a drawing file names after "tvdrawing".
constexpr int drawingFormat = 1;

// The drawing variables a drawing file keeps, in the order written.
inline constexpr const char* drawingHeaderVars[] = {
    "CLAYER",    "TEXTSTYLE", "HANDLES", "TILEMODE", "CVPORT",   "LUNITS",     "LUPREC", "FACETRES", "SPLINESEGS",
    "REGENMODE", "BLIPMODE",  "ATTMODE", "LIMCHECK", "GRIDMODE", "UCSNAME",    "UCSORG", "UCSXDIR",  "UCSYDIR",
    "VIEWMODE",  "VIEWCTR",   "VIEWDIR", "TARGET",   "VIEWSIZE", "LENSLENGTH", "FRONTZ", "BACKZ",    "VIEWTWIST",
};

}  // namespace tvplat
