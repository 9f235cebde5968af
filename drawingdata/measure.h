// The light icon scale the host's settings file asks for: 25.4 when its
// section "General" has a nonzero "Measure" (a metric drawing), else 1.0.
#pragma once

double measureScale();
