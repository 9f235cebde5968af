// Choosing a colour in the system's colour dialog or the host's indexed
// colour dialog.
#pragma once

// Mode 0 the system's colour dialog, 1 the host's indexed colours. 1 when a
// colour was chosen (it is then in rgb); -100 when a component lies outside
// 0..1 before or after the choice; 0 for a cancel or another mode.
int pickColor(double rgb[3], int mode);

// The 16 custom colours of the system's colour dialog, kept for the
// module's life (white until first changed).
extern unsigned long customColors[16];
