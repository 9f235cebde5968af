// The render's lights as the kit's light descriptors: the ambient light
// and one descriptor per light of the light table, with the shadow-map
// options of the lights that cast mapped shadows. Shadow maps are files
// that the shadow-map pass writes and the main pass reads; they are
// deleted when the pass ends.
#pragma once

#include <string>
#include <vector>

struct LightTableEntry;
struct VlCamera;
struct VlRenderView;
struct VlRenderer;

// The descriptors of the current light table for a pass: the ambient
// light first. rayTrace chooses the ray tracer's shadow flags.
std::vector<std::string> lightDescriptors(const VlCamera* camera, const VlRenderView* view, bool rayTrace,
                                          bool* outOfMemory);
// The same for the given lights.
std::vector<std::string> lightDescriptorsOf(const LightTableEntry* lights, int count, const VlCamera* camera,
                                            const VlRenderView* view, bool rayTrace, bool* outOfMemory);
// Hands them to the renderer: its answer, or 4 after 60/17 when a shadow
// map would not fit.
int emitLights(VlRenderer* renderer, const VlCamera* camera, const VlRenderView* view, bool rayTrace);
// The light's flags word: 4, 14, 5 or 36.
int lightFlagsWord(const LightTableEntry* light, bool rayTrace);
// " falloff=0,a,b", or empty for mode 0.
std::string falloffOption(int mode);
// The path of shadow map n, in the TempDirectory when one is set.
std::string shadowMapName(int n);
// Frees the lights' bounding selections and deletes the shadow maps that
// the last hand-over named.
void endShadowMaps();
int shadowMapsNamed();
