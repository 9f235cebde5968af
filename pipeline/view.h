// The view of a render: the view named by the current scene or the current
// viewport's view becomes the render view record, which is copied into the
// module's camera state (the current view record). The viewing
// transformation validates that state and gives the camera's up vector;
// from it come the kit's camera and the basic renderer's. A few vector
// helpers that other parts share live here too.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

inline constexpr std::size_t viewNameSize = 9;  // 8 characters and a terminator

// The host's VIEWMODE bits.
enum ViewModeBit {
    viewPerspective = 1,
    viewFrontClip = 2,
    viewBackClip = 4,
    viewFrontAtEye = 16,
};

struct RenderViewRecord {
    char name[viewNameSize];
    double target[3];
    double eye[3];
    std::uint16_t word;
    double lens;
    double front;
    double back;
    double twist;  // radians
    std::uint16_t mode;
    double height;
    double aspect;  // width / height
};

struct CurrentViewRecord {
    double target[3];
    double eye[3];
    std::int32_t perspective;
    std::int32_t flags[4];
    std::int32_t frontClipOn;
    std::int32_t backClipOn;
    std::int32_t clipAtEye;
    double lens;          // millimetres
    double filmDiagonal;  // millimetres
    double viewDistance;  // lens / film unit
    double frontPlane;    // negated front clip distance
    double backPlane;     // negated back clip distance
    double uMin, uMax, vMax, vMin;
    double direction[3];        // target - eye
    double azimuth, elevation;  // degrees
    double twist;               // radians
    double negativeDistance;    // -|target - eye|
    double projectionReference[3];
    double filmUnit;  // millimetres per drawing unit
    double tolerances[2];
    std::int32_t pair[2];
    double limit;
    double viewHeight;
    double aspect;
    double more[2];
};

// The camera handed to the kit's renderer, in the kit's left-handed frame.
struct KitCamera {
    std::int16_t kind;  // 1 parallel, 2 perspective
    std::int16_t reserved;
    float from[3];
    float to[3];
    float up[3];
    float fieldOfView;  // degrees
    float viewHeight;   // parallel views
    float hither;
    float yon;
};

// The basic renderer's camera, every point and direction with z negated.
struct BasicCamera {
    std::uint32_t kind;  // 1 parallel, 2 perspective
    float eye[3];
    float target[3];
    float unused[3];
    float up[3];
    float lensAngle;  // degrees
    float nearDistance;
    float farDistance;
};

enum ProjectionKind {
    projectionParallel = 1,
    projectionPerspective = 2,
};

CurrentViewRecord currentViewDefaults();
CurrentViewRecord* currentViewRecord();
// Null until the first build, and after the light table is freed.
RenderViewRecord* renderViewRecord();
void renderViewFree();

void viewStateInit();
// Fills the render view record from the named model-space view, or from
// the current viewport's view for an empty or unknown name. 5100, or -5001
// when the record cannot be made.
int renderViewBuild(const char* viewName, int report);
// The world point of a named view's centre, from the view's groups 10, 11,
// 12 and 50 through its display axes.
void namedViewCentre(const tvResbuf* view, double out[3]);
void currentViewFromRender();
void viewCheck(CurrentViewRecord* view);
// 1 when the view is usable; else 0 after an alert with the first error.
int viewTransformSetup(CurrentViewRecord* view);
// The matrix of the last set-up (row vectors, translation in the last row).
const double (*viewMatrix())[4];

void setKitCamera();
const KitCamera& kitCamera();
// The world eye and the perspective flag of the last kit camera.
const double* kitCameraEye();
bool kitCameraPerspective();
void setBasicCamera();
const BasicCamera& basicCamera();

void subtractVectors(const double a[3], const double b[3], double out[3]);
void addVectors(const double a[3], const double b[3], double out[3]);
void scaleVector(double s, const double v[3], double out[3]);
void crossProduct(const double a[3], const double b[3], double out[3]);
// 0 for a zero vector, else 1 and the vector made unit.
int normalizeDirection(double v[3]);
// 0 when the three points are collinear.
int computePlaneAxes(const double origin[3], const double p1[3], const double p2[3], double a[3], double b[3]);
// The width over the height of a map's image; 1.0 until images are read.
double imageAspectOfMap(const char* mapName);
// Has the host draw the entity again, once it was changed behind its
// graphics (the facet decoding). An entity that cannot be opened for
// write is reported and left as it is.
void entityGraphicsUpdate(const tvdsName* entity);
