// A light's LMV_RENDER data read and written. The data come from the
// drawing, so the reader takes the items in order and stops at the first
// that is not what the layout says; the writer always builds the whole
// layout.
#include <cmath>
#include <cstring>

#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/settings.h"
#include "tv/tvut.h"

namespace {

// Nothing is checked here: the caller must already have matched the item to a point code.
void copy3(const tvResbuf* item, double out[3]) { std::memcpy(out, item->value.point, 3 * sizeof(double)); }

// Links the items behind *tail and moves *tail to the new last item, so that the next call carries
// on from there. A null list, as a failed build gives, answers false and leaves the chain as it
// was.
bool append(tvResbuf** tail, tvResbuf* items)
{
    if (items == nullptr)
        return false;
    (*tail)->next = items;
    while ((*tail)->next != nullptr)
        *tail = (*tail)->next;
    return true;
}

}  // namespace

// Only the first letter decides: "SH_SPOT" and "sh_spot" both give 'S'. A null or empty name falls
// to the default and gives 0.
char lightKindOf(const char* blockName)
{
    switch (blockName != nullptr ? blockName[0] : 0) {
    case 'O':
    case 'o': return 'O';
    case 'D':
    case 'd': return 'D';
    case 'S':
    case 's': return 'S';
    default: return 0;
    }
}

// The record is reset first, so a false return leaves the plain defaults, hasSun true among them.
// Each search starts from the item found before it, which makes the order of the steps part of the
// format: a change here needs the same change in lightXdataMake.
bool lightDataRead(const tvResbuf* data, LightData* light)
{
    *light = LightData{};
    const tvResbuf* app = renderDataOf(data);
    if (app == nullptr)
        return false;
    // The default is true, meant for new lights. Cleared before the early returns, so that data
    // cut short never pass for a light with sun settings.
    light->hasSun = false;
    // The 16-bit integer passed over is the 0 that lightXdataMake writes first; its value is not
    // examined.
    const tvResbuf* name = nextWithCode(nextWithCode(nextBrace(app, "{"), TVG_XD_INT16), TVG_XD_STRING);
    if (name == nullptr)
        return true;
    light->name = itemText(name);
    const tvResbuf* target = nextWithCode(name, TVG_XD_WORLD_POS);
    if (target == nullptr)
        return true;
    copy3(target, light->target);
    const tvResbuf* intensity = nextWithCode(target, TVG_XD_DIST);
    if (intensity == nullptr)
        return true;
    light->intensity = intensity->value.real;
    const tvResbuf* colour = nextWithCode(intensity, TVG_XD_POINT);
    if (colour == nullptr)
        return true;
    copy3(colour, light->colour);
    const tvResbuf* flags = nextWithCode(nextBrace(colour, "{"), TVG_XD_INT16);
    if (flags == nullptr)
        return true;
    // For a new light this word is 32 + 128 + 512 = 672: the module-made bit, falloff 1 shifted by
    // 7 and level 1 shifted by 9.
    light->flags = flags->value.i16;
    const tvResbuf* size = nextWithCode(flags, TVG_XD_INT16);
    if (size == nullptr)
        return true;
    light->shadowMapSize = size->value.i16;
    const tvResbuf* reals[3] = {};
    reals[0] = nextWithCode(size, TVG_XD_REAL);
    reals[1] = nextWithCode(reals[0], TVG_XD_REAL);
    reals[2] = nextWithCode(reals[1], TVG_XD_REAL);
    double* into[3] = {&light->coneHalfAngle, &light->coneDelta, &light->shadowSoftness};
    // Reals found before a gap still count: with just the first one present coneHalfAngle is
    // taken, while coneDelta stays 0.5 and shadowSoftness 3.0.
    for (int i = 0; i < 3 && reals[i] != nullptr; ++i)
        *into[i] = reals[i]->value.real;
    // Leaves the inner group by its closing brace and looks for the one that opens the sun group.
    // A light written with hasSun false has no such brace, and the searches below then run on
    // null.
    const tvResbuf* sunOpen = nextBrace(nextBrace(reals[2], "}"), "{");
    const tvResbuf* ints[4] = {};
    ints[0] = nextWithCode(sunOpen, TVG_XD_INT16);
    for (int i = 1; i < 4; ++i)
        ints[i] = nextWithCode(ints[i - 1], TVG_XD_INT16);
    const tvResbuf* latitude = nextWithCode(ints[3], TVG_XD_REAL);
    const tvResbuf* longitude = nextWithCode(latitude, TVG_XD_REAL);
    // The sun settings count only when the whole group is there.
    if (longitude != nullptr && nextBrace(longitude, "}") != nullptr) {
        // The longitude is reached through the four integers and the latitude, so finding it
        // proves the others present and they need no test of their own.
        light->hasSun = true;
        light->month = ints[0]->value.i16;
        light->day = ints[1]->value.i16;
        light->hour = ints[2]->value.i16;
        light->minute = ints[3]->value.i16;
        light->latitude = latitude->value.real;
        light->longitude = longitude->value.real;
    }
    return true;
}

// The caller owns the list returned. The outer brace stays open at the end of this first build,
// because the optional sun group goes inside it.
tvResbuf* lightXdataMake(const LightData& d)
{
    tvResbuf* head = tvutBuildList(TVG_XDATA,
                                   TVG_XD_APP,
                                   renderApp,
                                   TVG_XD_CONTROL,
                                   "{",
                                   TVG_XD_INT16,
                                   0,
                                   TVG_XD_STRING,
                                   d.name.c_str(),
                                   TVG_XD_WORLD_POS,
                                   d.target,
                                   TVG_XD_DIST,
                                   d.intensity,
                                   TVG_XD_POINT,
                                   d.colour,
                                   TVG_XD_CONTROL,
                                   "{",
                                   TVG_XD_INT16,
                                   d.flags,
                                   TVG_XD_INT16,
                                   d.shadowMapSize,
                                   TVG_XD_REAL,
                                   d.coneHalfAngle,
                                   TVG_XD_REAL,
                                   d.coneDelta,
                                   TVG_XD_REAL,
                                   d.shadowSoftness,
                                   TVG_XD_CONTROL,
                                   "}",
                                   0);
    if (head == nullptr)
        return nullptr;
    tvResbuf* tail = head;
    while (tail->next != nullptr)
        tail = tail->next;
    bool ok = true;
    // Without sun settings nothing is written in their place; the reader takes the absence as
    // hasSun false.
    if (d.hasSun)
        ok = append(&tail,
                    tvutBuildList(TVG_XD_CONTROL,
                                  "{",
                                  TVG_XD_INT16,
                                  d.month,
                                  TVG_XD_INT16,
                                  d.day,
                                  TVG_XD_INT16,
                                  d.hour,
                                  TVG_XD_INT16,
                                  d.minute,
                                  TVG_XD_REAL,
                                  d.latitude,
                                  TVG_XD_REAL,
                                  d.longitude,
                                  TVG_XD_CONTROL,
                                  "}",
                                  0));
    // Closes the outer brace. After a failed sun group the closing item is not even built, so it
    // cannot leak.
    ok = ok && append(&tail, tvutBuildList(TVG_XD_CONTROL, "}", 0));
    // Parts already appended hang on head, so one release frees them all and no half-built layout
    // gets out.
    if (!ok) {
        tvutRelRb(head);
        return nullptr;
    }
    return head;
}
