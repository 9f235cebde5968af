// The renderer option records, one per renderer: "Full Opt" (kind 3, the
// basic renderer, 30), "Quick Opt" (4, 40), "Scanl Opt" (5, the kit's
// scan-line renderer, 50) and "Raytr Opt" (6, the kit's ray tracer, 60).
// The record of the preferences' renderer is applied to the module's one
// set of renderer options when a drawing is prepared and whenever RPREF or
// a dialog switches or edits a renderer.
#pragma once

#include <cstdint>

#include "drawingdata/settings.h"

// The module's renderer options (per drawing; shared by all renderers).
struct RendererOptions {
    std::int32_t quality;  // Full Opt
    std::int32_t discardBackFaces;
    std::int32_t negNormal;
    std::int32_t antiAliasing;
    std::int32_t textureSampling;
    float minBias;
    float maxBias;
    std::int32_t adaptive;
    float contrastThreshold;
    std::int32_t rayDepth;
    float rayThreshold;
};

RendererOptions rendererOptionsDefaults();

// Fields of the option records from 5 on.
enum OptionField {
    optFieldAntiAliasing = 5,
    optFieldReserved = 6,
    optFieldTextureSampling = 7,
    optFieldMinBias = 8,
    optFieldMaxBias = 9,
    optFieldDiscardBackFaces = 10,
    optFieldNegNormal = 11,
    optFieldAdaptive = 12,
    optFieldContrast = 13,
    optFieldRayDepth = 14,
    optFieldRayThreshold = 15,
    fullFieldQuality = 10,
    fullFieldDiscardBackFaces = 11,
    fullFieldNegNormal = 12,
    quickFieldDiscardBackFaces = 10,
    quickFieldNegNormal = 11,
};

// The option record kind of a renderer type (30, 40, 50, 60), 0 for none.
int optionKindOf(int rendererType);
// A kind's layout from field 5 on: the fields, their count.
int optionLayout(int kind, const FieldDefault** fields);

// Brings a stored option record to its kind's current version and full
// layout; true when the list changed.
bool optionUpgrade(int kind, tvResbuf* list);

// Copies an option record's fields into the module's options. 5100.
int prefApplyRenderer(int rendererType, const tvResbuf* list);
// The option record's list of a renderer type; -5001 for another type or
// an unknown record. The caller releases it.
int getRendererPrefList(int rendererType, tvResbuf** list);
// Writes the list into its record (a refusal prints 64/24) and applies it.
int storeRendererPrefList(int rendererType, const tvResbuf* list);

// RPREF's ROPT values for renderer index 0 to 3 (30, 40, 50, 60; 4, the
// renderer "3PARTY", takes none): 1 stored and applied, 0 refused (the
// drawing and the module's options as they were), 5100 when no value list
// was given.
int rendererOptionArgs(int index, const tvResbuf* values);
