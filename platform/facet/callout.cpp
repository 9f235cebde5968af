// The render callout: the one a renderer registered for the next faceting
// run, and the receiver that hands it the walk's records. The host keeps
// no reference after the run: the renderer deletes its callout then. An
// exception that leaves an operation is the module's fault: it is stopped
// here, reported, and fails the run, so that it never unwinds the host.
#include <exception>

#include "core/hostcore.h"
#include "facet/facet.h"
#include "tv/tvhost.h"

namespace {

TvReCallout* registered = nullptr;
bool refuseNext = false;

}  // namespace

namespace tvplat {

TvReCallout* takeRegisteredCallout()
{
    TvReCallout* callout = registered;
    registered = nullptr;
    return callout;
}

void calloutReset()
{
    registered = nullptr;
    refuseNext = false;
}

template <class F> bool CalloutSink::guarded(const char* operation, F call)
{
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        why_ = std::string("the render callout's ") + operation + " threw: " + e.what();
    } catch (...) {
        why_ = std::string("the render callout's ") + operation + " threw";
    }
    return false;
}

bool CalloutSink::header(const TvReHeader& header)
{
    return guarded("calloutHeader", [&] { callout_->calloutHeader(&header); });
}

bool CalloutSink::named(const TvReNamed& record)
{
    return guarded("calloutNamedRecord", [&] { callout_->calloutNamedRecord(&record); });
}

bool CalloutSink::view(const TvReRecord& record, const TvReMatrix& matrix)
{
    return guarded("calloutView", [&] { callout_->calloutView(&record, &matrix); });
}

bool CalloutSink::entity(const TvReRecord& record, const double* vertices, const double* normals, const TvReFace* faces,
                         const int32_t* const* lists, const int32_t*)
{
    return guarded("calloutEntityBegin", [&] { callout_->calloutEntityBegin(&record); }) &&
           guarded("calloutSetWordA", [&] { callout_->calloutSetWordA(vertices); }) &&
           guarded("calloutSetWordB", [&] { callout_->calloutSetWordB(normals); }) &&
           guarded("calloutPolygons", [&] { callout_->calloutPolygons(faces, lists); });
}

}  // namespace tvplat

int tvreRegisterCallout(TvReCallout* callout)
{
    if (refuseNext && callout) {
        refuseNext = false;
        return 0;
    }
    registered = callout;
    return TV_NORMAL;
}

void tvhost::refuseNextCallout() { refuseNext = true; }
