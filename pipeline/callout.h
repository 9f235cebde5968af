// The render callout: the object the host's faceter calls while it
// facets a selection, with what it would otherwise write to the face
// file. Its entities become facets by the face-file decoder's rules.
#pragma once

// Makes the module's one callout (keepFaceFile from CACHE) and registers
// it: the host's status, 0 when the host refused it.
int registerRenderCallout();
// Before a faceting run: the smoothing cosine, the scratch and the
// current entity's tables forgotten, the header not yet seen.
void calloutCaptureReset();
void releaseRenderCallout();
// True once the faceting run delivered its header.
bool calloutHeaderSeen();
// True when an operation failed (a scratch that could not grow, the facet
// callback's error, an abort): the faceting run is then a failure.
bool calloutFailed();
// Raises again the abort or exception an operation kept during the last
// faceting run, if any; the module calls it once the host's faceting call
// has returned.
void calloutRaiseKept();
