// The codes the preferences record stores and every subsystem reads: the
// renderer type (field 5) and the output destination (field 6).
#pragma once

enum RendererType {
    rendererBasic = 30,
    // The retired quick renderer: renders nothing, read as the basic one.
    rendererQuick = 40,
    rendererScanLine = 50,
    rendererRayTracer = 60,
    // The renderer named "3PARTY", which RPREF refuses.
    rendererThirdParty = 70,
    rendererHostGraphics = 80,
};

enum Destination {
    destinationViewport = 20,
    destinationWindow = 30,
    destinationFile = 40,
};

// Object selection of RENDER (field 10).
enum ObjectSelection {
    selectionAll = 10,
    selectionAsk = 20,
};

// The preferences record's fields that other subsystems read by number.
enum PrefField {
    prefRendererType = 5,
    prefDestination = 6,
    prefSceneName = 9,
    prefObjectSelection = 10,
};
