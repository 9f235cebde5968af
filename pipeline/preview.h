// The preview renderer of the material and mapping dialogs: a small kit
// render (pass kind 3) into a dialog's image tile, of a material on a
// cube or a sphere, or of the selected objects' facets with their
// mapping. It makes its own kit context, camera, lights and geometry,
// quantises each finished row to the display's palette, draws it into the
// tile as runs of one colour number and shows its progress in the
// dialog's "error" tile (on the command line without one), and tears all
// of it down before it returns.
#pragma once

#include "tv/kex.h"

struct FacetRecord;
struct MaterialRecord;
struct NormalsRecord;

// One saved facet of the objects preview.
struct PreviewFacetNode {
    FacetRecord* facet;
    NormalsRecord* normals;  // or null
    int texFlags;
    int runFlags;
    PreviewFacetNode* next;
};

// Shapes of the material sample.
enum PreviewShape {
    previewShapeSphere = 0,
    previewShapeCube = 1,
};

// With a material (and no list) the material on the cube (shape 1) or
// the sphere (any other shape); with a list the list. 0, or the kit or
// host status that ended it.
int renderPreviewTile(PreviewFacetNode* list, MaterialRecord* material, kex_hdlg dialog, const char* tileKey,
                      int shape);
// The material sample; an untiled diffuse bitmap is shown at its tile
// sizes times the preview map scale, which are put back afterwards.
int renderMaterialPreview(MaterialRecord* material, kex_hdlg dialog, const char* tileKey, int shape);
// The selected objects' facets seen along the mapping's viewing vectors
// (P to R, up P to Q), framed by their extents; the capture mode is the
// preview's while it runs.
int renderLightPreview(PreviewFacetNode* list, const double corner1[3], const double corner2[3], int axisMode,
                       int projectionKind, const double p[3], const double q[3], const double r[3], kex_hdlg dialog,
                       const char* tileKey);
// Feeds the list's facets to the preview's scene and hands their
// materials over: 0, a kit status, or -5001 after 60/6 for an empty list.
int renderFacetList(PreviewFacetNode* list);
// Translates the material for the sample and hands its descriptors over;
// a kit status.
int previewTranslateMaterial(MaterialRecord* material);
// The mapping dialog's two switches that look at the objects from the
// far side: the eye then stands ahead of the target.
void setObjectsPreviewEyeAhead(bool ahead);
// True while a preview renders (the feeder's spinner is silent).
bool previewRunning();
