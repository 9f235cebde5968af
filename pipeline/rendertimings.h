// Where a kit render spends its time, measured on the steady clock: the
// host's faceting call (which runs the render callout inside it), the
// callout's own work, the face file's decoding, the feeder, the kit's
// render (which runs the output callbacks inside it) and the output
// callbacks. The benchmarks read them; a render starts them at zero.
#pragma once

#include <chrono>

struct RenderTimings {
    double facetingCall;  // kexi_ent2face, callout included
    double callout;       // inside the callout's operations
    double decoding;      // readFaceRecords, feeding included
    double feeding;       // inside feedPolygon
    double kitRender;     // the kit's render, output included
    double output;        // inside the output callbacks
};

RenderTimings& renderTimings();

// Adds the time from start to now to the field.
inline void addElapsed(double& field, std::chrono::steady_clock::time_point start)
{
    field += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
