// The set-up a type-30 render runs first: the render preparation, the
// background colour, the image description, the camera, the modes, the
// frame, the default surface, the display output and the lights.
#pragma once

// 0 when the basic renderer may render; -1 or -2 (memory), or -5001 when
// the preparation refused or the crop is empty.
int basicRenderPrepare();
// The row buffer of the frame, freed by the finish.
void basicRowBufferFree();
