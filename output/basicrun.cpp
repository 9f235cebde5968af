// A type-30 render from start to end: the preparation, the gathering of the
// scene's facets through the capture, the delivery of the image and the
// clean-up, each timed for the statistics; and the facet callback that
// turns each captured facet into a polygon of the frame's surface.
#include <cstdio>
#include <cstring>

#include "drawingdata/material.h"
#include "drawingdata/renderdata.h"
#include "output/basicframe.h"
#include "output/basicoutput.h"
#include "output/basicrun.h"
#include "output/filedriver.h"
#include "output/output.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/basicprepare.h"
#include "pipeline/capture.h"
#include "pipeline/feeder.h"
#include "pipeline/gather.h"
#include "pipeline/kitpass.h"
#include "pipeline/pipeline.h"
#include "pipeline/rendercommand.h"
#include "pipeline/statistics.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvut.h"

namespace {

constexpr int spinnerEvery = 100;
constexpr char spinnerChars[] = "|/-\\";

StatisticsEntry* startPhase(int phase, int labelNumber)
{
    StatisticsEntry* e = statStart(statisticsList(), msgGet(21, labelNumber), statKeyPhase);
    statisticsPhase(phase) = e;
    return e;
}

bool toViewport() { return outputData.outputToDevice == 0; }

// The rendered picture into the viewport. A crop window's render shows
// only its rows and columns, so that the rest of the picture stays.
void showViewportPicture()
{
    const BasicImageDesc* image = basicFrame.image;
    if (image == nullptr || image->cropFlag != 1 || drawingData.background.kind == backgroundMerge) {
        displayViewportImage();
        return;
    }
    int s =
        drawingData.prefs.subSampling >= 1 && drawingData.prefs.subSampling <= 8 ? drawingData.prefs.subSampling : 1;
    const std::uint16_t* c = image->crop;
    displayViewportImageRect(c[0] * s, (image->height - c[1]) * s - 1, (c[2] - c[0] + 1) * s, (c[3] - c[1] + 1) * s);
}

}  // namespace

int basicDefaultSurface(float values[surfaceValues])
{
    MaterialRecord* m = materialSetDefaults(materialRecordNew());
    int r = materialBasicColors(m, -1, -1, -1, values);
    materialRecordRelease(&m);
    return r;
}

int renderBasicPolygon(const FacetRecord* facet, const NormalsRecord* normals)
{
    BasicFrame& f = basicFrame;
    if (facet == nullptr)
        return 0;
    if (++f.polygons % spinnerEvery == 0) {
        tvutPrintf("\r%c", spinnerChars[f.spinner & 3]);
        f.spinner = (f.spinner + 1) & 3;
    }
    if ((capture().runFlags & runFirst) != 0) {
        double r = 0, g = 0, b = 0;
        lightColourFromIndex(facet->colour, &r, &g, &b);
        float values[surfaceValues];
        const BasicSurface* s = nullptr;
        if (materialBasicColors(facet->material, r, g, b, values) == 0)
            s = basicInternSurface(values);
        if (s == nullptr)
            s = basicDefault();
        if (s == nullptr)
            return -1;
        setBasicCurrentSurface(s);
    }
    int n = facet->vertexCount;
    countFacet();
    if (n >= 3)
        countPolygons(n == 3 ? 1 : n == 4 ? 2 : n - 2);
    const double* normalData = nullptr;
    if (normals != nullptr && normals->count >= n)
        normalData = recordNormals(normals);
    return basicTakePolygon(n, facetVertices(facet), normalData);
}

int basicGatherPolygons()
{
    CaptureState& c = capture();
    c.facetCallback = renderBasicPolygon;
    c.entityCallback = nullptr;
    c.mode = captureBasic;
    std::uint32_t before = basicFrame.polygons;
    // The gathering keeps the set as the render selection, the last one
    // let go; the set starts empty, as the selection clears it.
    tvdsName set{};
    int r = selectAndGatherEntities(&set);
    c.facetCallback = nullptr;
    basicFreeScratch();
    if (basicFrame.polygons != before)
        return r;
    // A selection that finds nothing fails the gathering: it delivered no
    // face either.
    if (r != 0 && renderBusy() != 0)
        return r;
    // Nothing was rendered: a pending output file is given up.
    msgPrint(21, 3);
    if (outputData.outputToDevice != 0 && outputData.outputToFile != 0)
        closeExportFile(1);
    return TV_ERROR;
}

int renderBasic()
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    if (d == nullptr || (d->flags & devicePixelFormat) == 0) {
        printAlert(msgGet(21, 4));
        return TV_ERROR;
    }
    passState().kind = passMain;
    // An abort while the pass prepares, gathers or delivers ends it as a
    // failure does: the frame buffers and the viewport's picture go.
    ScopeGuard endOnAbort([] {
        basicRenderFinish(TV_ERROR);
        freeViewportImage();
        passState().kind = passNone;
    });
    StatisticsEntry* preparation = startPhase(phasePreparation, 9);
    int result = basicRenderPrepare();
    statElapsed(preparation);
    if (result == 0 && toViewport()) {
        const ViewportOutputState& v = viewportOutputState();
        if (allocViewportImage(static_cast<std::size_t>(v.width > 0 ? v.width : 0) *
                               static_cast<std::size_t>(v.height > 0 ? v.height : 0)) != 0)
            result = 1;
    }
    if (result == 0) {
        StatisticsEntry* building = startPhase(phaseBuilding, 10);
        result = basicGatherPolygons();
        statElapsed(building);
        if (result == 0) {
            startPhase(phaseRendering, 11);
            result = basicDeliverImage();
            if (result == 0 && toViewport())
                showViewportPicture();
            statRestart(statisticsList(), statisticsPhase(phaseOverall), nullptr, statKeyOverall);
        }
    }
    endOnAbort.dismiss();
    StatisticsEntry* cleanUp = startPhase(phaseCleanUp, 12);
    basicRenderFinish(result);
    statElapsed(cleanUp);
    freeViewportImage();
    passState().kind = passNone;
    return result == 0 ? TV_NORMAL : TV_ERROR;
}

namespace {
const BasicSurface* defaultSurface = nullptr;
}

const BasicSurface* basicDefault() { return defaultSurface; }

void setBasicDefault(const BasicSurface* surface) { defaultSurface = surface; }
